// What the toolbar tells the native side about the user's presence: the
// interaction sources that keep auto-hide waiting, and whether the toolbar's
// web view must be tall enough for the menu and the tooltip bubbles.

import type { ResizeDirection, ToolbarPage } from "./toolbar_page";

export type InteractionSource = "menu" | "pointer" | "focus";

export type InteractionReport = (source: InteractionSource, active: boolean) => void;

/** The pointer source: one report of true per press, one false for the press that is still held. */
export class PointerPress {
  private m_pressed = false;

  constructor(private readonly m_report: InteractionReport) {}

  get pressed(): boolean {
    return this.m_pressed;
  }

  press(): void {
    this.m_pressed = true;
    this.m_report("pointer", true);
  }

  /** A release, a cancel or the web view losing focus. */
  release(): void {
    if (!this.m_pressed) {
      return;
    }
    this.m_pressed = false;
    this.m_report("pointer", false);
  }
}

/** The controls whose hover makes the toolbar expanded. */
export type HoverControl = "opacity" | "hide-mode" | "pin" | "more" | "close";

/**
 * The expanded state: the menu is open or a tracked control is hovered.
 * Each change is recorded at once and sent after the previous send has
 * settled, so the native side lays the web view out in the order of events.
 */
export class ExpandedState {
  private readonly m_hovered = new Set<HoverControl>();
  private m_menu_open = false;
  private m_sent = false;
  private m_chain: Promise<void> = Promise.resolve();

  constructor(
    private readonly m_send: (expanded: boolean) => Promise<unknown>,
    private readonly m_failed: (error: unknown) => void,
  ) {}

  /** Resolves once every change so far has been sent and settled. */
  get settled(): Promise<void> {
    return this.m_chain;
  }

  hover(control: HoverControl, inside: boolean): void {
    if (inside) {
      this.m_hovered.add(control);
    } else {
      this.m_hovered.delete(control);
    }
    this.update();
  }

  clear_hover(): void {
    this.m_hovered.clear();
    this.update();
  }

  menu(open: boolean): void {
    this.m_menu_open = open;
    this.update();
  }

  private update(): void {
    const expanded = this.m_menu_open || this.m_hovered.size > 0;
    if (expanded === this.m_sent) {
      return;
    }
    this.m_sent = expanded;
    this.m_chain = this.m_chain.then(async () => {
      try {
        await this.m_send(expanded);
      } catch (error) {
        this.m_failed(error);
      }
    });
  }
}

/**
 * Reports focus inside the strip and presses on it; when the web view loses
 * focus, both end and `blurred` runs.
 */
export function wire_interaction_reports(
  page: ToolbarPage,
  strip: HTMLElement,
  report: InteractionReport,
  blurred: () => void,
): void {
  const { document, window } = page;
  strip.addEventListener("focusin", () => report("focus", true));
  strip.addEventListener("focusout", () => {
    // Focus moving between two controls of the strip leaves one before it
    // enters the other; only after this event is it known where it went.
    window.setTimeout(() => {
      if (!strip.contains(document.activeElement)) {
        report("focus", false);
      }
    }, 0);
  });
  const pointer = new PointerPress(report);
  strip.addEventListener("pointerdown", () => pointer.press());
  window.addEventListener("pointerup", () => pointer.release());
  window.addEventListener("pointercancel", () => pointer.release());
  window.addEventListener("blur", () => {
    report("focus", false);
    pointer.release();
    blurred();
  });
}

/** A primary-button press; a press that reports no button counts as one. */
function is_primary_press(event: PointerEvent): boolean {
  return typeof event.button !== "number" || event.button === 0;
}

/**
 * Drag and resize: the native side takes over the pressed button, so the
 * press is not an interaction of its own (no release would end it).
 */
export function wire_window_handles(
  page: ToolbarPage,
  drag_handle: HTMLElement,
  resize_handles: ReadonlyArray<readonly [ResizeDirection, HTMLElement]>,
): void {
  drag_handle.addEventListener("pointerdown", (event) => {
    if (!is_primary_press(event)) {
      return;
    }
    event.stopPropagation();
    page.command("start_browser_drag").catch(page.fail("窗口移动失败："));
  });
  for (const [direction, handle] of resize_handles) {
    handle.addEventListener("pointerdown", (event) => {
      if (!is_primary_press(event)) {
        return;
      }
      event.stopPropagation();
      page.command("start_browser_resize", { direction }).catch(page.fail("窗口缩放失败："));
    });
  }
}
