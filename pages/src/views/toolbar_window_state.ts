// The controls of the window's own state: the opacity and zoom sliders, the
// pin (always on top) and the eye (hide when the pointer leaves). Each shows
// what the native side confirmed; the saved state read at start shows only
// where the user has not acted first.

import { set_icon, type IconName } from "../shell/icons";
import { error_text } from "../shell/status";
import { leave_hide_hint_due, type HintStorage } from "./toolbar_hint";
import { set_tooltip, type ToolbarPage, type WindowStateElements } from "./toolbar_page";
import { percent_text, SliderSender } from "./toolbar_slider";

type HideMode = "none" | "leave";

const HIDE_MODE_TEXTS: Readonly<Record<HideMode, { name: string; title: string; icon: IconName }>> = {
  leave: {
    name: "自动隐藏已开启，点击关闭",
    title: "自动隐藏已开启：鼠标离开立即隐藏；点击关闭（快捷键或托盘/菜单栏恢复）",
    icon: "hide",
  },
  none: {
    name: "自动隐藏已关闭，点击开启",
    title: "自动隐藏已关闭：点击开启鼠标离开隐藏（快捷键或托盘/菜单栏恢复）",
    icon: "show",
  },
};

function is_hide_mode(value: unknown): value is HideMode {
  return value === "none" || value === "leave";
}

interface WindowState {
  opacity: number;
  zoom: number;
  alwaysOnTop: boolean;
  hideMode: HideMode;
}

function in_range(value: unknown, low: number, high: number): value is number {
  return typeof value === "number" && value >= low && value <= high;
}

export function parse_window_state(reply: unknown): WindowState | null {
  if (typeof reply !== "object" || reply === null) {
    return null;
  }
  const r = reply as Record<string, unknown>;
  if (!in_range(r.opacity, 0.1, 1) || !in_range(r.zoom, 0.5, 2) || typeof r.alwaysOnTop !== "boolean" || !is_hide_mode(r.hideMode)) {
    return null;
  }
  return { opacity: r.opacity, zoom: r.zoom, alwaysOnTop: r.alwaysOnTop, hideMode: r.hideMode };
}

export class WindowStateControls {
  private readonly m_opacity: SliderSender;
  private readonly m_zoom: SliderSender;
  private m_pinned = true;
  private m_pin_clicked = false;
  private m_hide_mode: HideMode = "none";
  private m_eye_clicked = false;

  constructor(
    private readonly m_page: ToolbarPage,
    private readonly m_elements: WindowStateElements,
    hint_storage: HintStorage,
  ) {
    const { command, fail, status } = m_page;
    const { opacity_control, opacity_input, opacity_output, zoom_input, zoom_output, pin_button, hide_button } =
      m_elements;

    set_tooltip(hide_button, hide_button.title);
    // The slider sits inside the opacity control, whose bubble is the one
    // shown over it: the slider's own text stays for assistive technology,
    // and a refused value puts its reason into the bubble until a value is
    // taken.
    const opacity_tip = opacity_control.dataset.tooltip ?? "";
    const opacity_description = opacity_input.title;
    const describe_opacity = (text: string | null) => {
      opacity_input.setAttribute("aria-description", text ?? opacity_description);
      set_tooltip(opacity_control, text ?? opacity_tip);
    };
    opacity_input.removeAttribute("title");
    describe_opacity(null);

    const show_slider = (input: HTMLInputElement, output: Element) => (value: number) => {
      input.value = String(Math.round(value * 100));
      output.textContent = percent_text(value);
    };
    this.m_opacity = new SliderSender({
      initial: 1,
      send: (value) => command("set_browser_opacity", { opacity: value }),
      show: (value) => {
        show_slider(opacity_input, opacity_output)(value);
        describe_opacity(null);
      },
      failed: (error) => {
        const text = `透明度调整失败：${error_text(error)}`;
        describe_opacity(text);
        status(text, "error");
      },
    });
    this.m_zoom = new SliderSender({
      initial: 1,
      send: (value) => command("set_browser_zoom", { zoom: value }),
      show: show_slider(zoom_input, zoom_output),
      failed: fail("缩放失败："),
    });
    const wire_slider = (input: HTMLInputElement, output: Element, sender: SliderSender) => {
      input.addEventListener("input", () => {
        const value = Number(input.value) / 100;
        output.textContent = percent_text(value);
        sender.input(value);
      });
    };
    wire_slider(opacity_input, opacity_output, this.m_opacity);
    wire_slider(zoom_input, zoom_output, this.m_zoom);

    this.show_pin(true);
    set_icon(hide_button, "show");
    pin_button.addEventListener("click", () => {
      void this.toggle(pin_button, async () => {
        this.m_pin_clicked = true;
        const wanted = !this.m_pinned;
        try {
          const reply = await command("set_browser_always_on_top", { alwaysOnTop: wanted });
          this.show_pin(typeof reply === "boolean" ? reply : wanted);
        } catch (error) {
          fail("置顶切换失败：")(error);
        }
      });
    });
    hide_button.addEventListener("click", () => {
      void this.toggle(hide_button, async () => {
        this.m_eye_clicked = true;
        const before = this.m_hide_mode;
        const wanted: HideMode = before === "none" ? "leave" : "none";
        try {
          const reply = await command("set_browser_hide_mode", { hideMode: wanted });
          const mode = is_hide_mode(reply) ? reply : wanted;
          this.show_hide_mode(mode);
          if (mode === "leave" && leave_hide_hint_due(hint_storage)) {
            status("恢复需要使用全局快捷键或托盘菜单", "info");
          } else {
            status(mode === "leave" ? "已启用离开隐藏" : "已关闭离开隐藏", "info");
          }
        } catch (error) {
          this.show_hide_mode(before);
          fail("隐藏模式切换失败：")(error);
        }
      });
    });
  }

  /** Reads the saved state and shows it wherever the user has not acted yet. */
  read_saved(): Promise<void> {
    const page = this.m_page;
    return page
      .command("get_browser_window_state")
      .then((reply) => {
        const state = parse_window_state(reply);
        if (state === null) {
          page.status("窗口状态初始化失败：窗口状态格式无效", "error");
          return;
        }
        this.m_opacity.adopt_saved(state.opacity);
        if (!this.m_zoom.touched) {
          this.m_zoom.adopt_saved(state.zoom);
        }
        if (!this.m_pin_clicked) {
          this.show_pin(state.alwaysOnTop);
        }
        if (!this.m_eye_clicked) {
          this.show_hide_mode(state.hideMode);
        }
      })
      .catch(page.fail("窗口状态初始化失败："));
  }

  private show_pin(on: boolean): void {
    const pin_button = this.m_elements.pin_button;
    this.m_pinned = on;
    const text = on ? "取消置顶" : "保持置顶";
    pin_button.dataset.active = on ? "true" : "false";
    pin_button.setAttribute("aria-pressed", on ? "true" : "false");
    set_tooltip(pin_button, text);
  }

  private show_hide_mode(mode: HideMode): void {
    const hide_button = this.m_elements.hide_button;
    this.m_hide_mode = mode;
    const texts = HIDE_MODE_TEXTS[mode];
    const on = mode === "leave" ? "true" : "false";
    hide_button.dataset.active = on;
    hide_button.setAttribute("aria-pressed", on);
    hide_button.setAttribute("aria-label", texts.name);
    set_tooltip(hide_button, texts.title);
    set_icon(hide_button, texts.icon);
  }

  /**
   * A click while the button waits for its answer does nothing; the button
   * is usable again whatever the answer.
   */
  private async toggle(button: HTMLButtonElement, run: () => Promise<void>): Promise<void> {
    if (button.disabled) {
      return;
    }
    // A disabled control cannot hold the focus. The engine takes it away at
    // its next rendering update, which may come only after the answer has
    // enabled the button again; then the button keeps the focus and the
    // strip's focus report holds auto-hide off. Giving it up first ends the
    // report whatever the timing.
    if (this.m_page.document.activeElement === button) {
      button.blur();
    }
    button.disabled = true;
    try {
      await run();
    } finally {
      button.disabled = false;
    }
  }
}
