// The more menu and the toolbar's expanded state: the menu opens by its
// button and closes by Escape, an outside click or the web view losing focus;
// the load-error panel shows inside it. While the menu is open or a tracked
// control is hovered, the native side keeps the toolbar's web view tall.

import { report_action, type StatusSink } from "../shell/status";
import { ExpandedState, type HoverControl, type InteractionReport } from "./toolbar_interaction";
import type { MenuElements, ToolbarPage } from "./toolbar_page";

export class ToolbarMenu {
  private readonly m_expanded: ExpandedState;
  private m_open = false;

  /**
   * The status line that also takes the failures of the actions the user
   * tries from the error panel, so the reason stays in sight.
   */
  readonly action_status: StatusSink;

  constructor(
    page: ToolbarPage,
    private readonly m_elements: MenuElements,
    private readonly m_report: InteractionReport,
    hovered: ReadonlyArray<readonly [HTMLElement, HoverControl]>,
  ) {
    const { document } = page;
    const { more_button, menu } = m_elements;
    this.action_status = (text, kind) => {
      page.status(text, kind);
      if (kind === "error" && this.panel_shown) {
        m_elements.error_text.textContent = text;
      }
    };
    this.m_expanded = new ExpandedState(
      (value) => page.command("set_browser_toolbar_expanded", { expanded: value }),
      page.fail("工具栏浮层布局失败："),
    );
    this.set(false, "keep-focus");
    for (const [element, control] of hovered) {
      element.addEventListener("pointerenter", () => this.m_expanded.hover(control, true));
      element.addEventListener("pointerleave", () => this.m_expanded.hover(control, false));
    }
    more_button.addEventListener("click", () => this.set(!this.m_open, "move-focus"));
    document.addEventListener("click", (event) => {
      const target = event.target as Node | null;
      if (this.m_open && target !== null && !menu.contains(target) && !more_button.contains(target)) {
        this.set(false, "keep-focus");
      }
    });
    document.addEventListener("keydown", (event) => {
      if (event.key === "Escape" && this.m_open) {
        this.set(false, "keep-focus");
        more_button.focus();
      }
    });
  }

  get panel_shown(): boolean {
    return !this.m_elements.error_panel.hidden;
  }

  /** Runs a command for its effect and reports it into the action status. */
  action(label: string, run: () => Promise<unknown>): Promise<boolean> {
    return report_action(this.action_status, label, run);
  }

  show_panel(shown: boolean): void {
    this.m_elements.error_panel.hidden = !shown;
    this.m_elements.menu.dataset.loadError = shown ? "true" : "false";
  }

  /** The load failed: its text in the error panel, shown in the opened menu. */
  show_load_error(text: string): void {
    this.m_elements.error_text.textContent = text;
    this.show_panel(true);
  }

  set(open: boolean, focus: "move-focus" | "keep-focus"): void {
    const { menu, more_button, retry_button, back_button } = this.m_elements;
    const changed = open !== this.m_open;
    this.m_open = open;
    menu.dataset.open = open ? "true" : "false";
    menu.setAttribute("aria-hidden", open ? "false" : "true");
    more_button.setAttribute("aria-expanded", open ? "true" : "false");
    if (changed) {
      this.m_report("menu", open);
      this.m_expanded.menu(open);
    }
    if (open && focus === "move-focus") {
      (this.panel_shown ? retry_button : back_button).focus();
    }
  }

  /** The web view lost focus: the menu closes and no control counts as hovered. */
  blurred(): void {
    this.set(false, "keep-focus");
    this.m_expanded.clear_hover();
  }
}
