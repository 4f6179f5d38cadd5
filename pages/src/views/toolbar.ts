// The toolbar strip of browser window `browserId`: the page's title, the
// opacity slider, the eye, pin, more and close buttons, and the more menu
// with navigation, the address field, zoom and window actions. It drives its
// window only through the native commands, which name the window by their
// caller. The strip stays invisible until the theme is on the root element.

import "./toolbar.css";
import { classify_address } from "../address/classify_address";
import { copy_text } from "../shell/clipboard";
import type { CommandArgs } from "../shell/command";
import { set_icon, type IconName } from "../shell/icons";
import { require_element } from "../shell/required";
import type { Route } from "../shell/router";
import { error_text, report_action, type StatusSink } from "../shell/status";
import { leave_hide_hint_due, window_storage, type HintStorage } from "./toolbar_hint";
import { ExpandedState, PointerPress, type HoverControl, type InteractionSource } from "./toolbar_interaction";
import {
  APP_NAME,
  LOAD_FAILED_TEXT,
  NAVIGATION_STATE_EVENT,
  TIMEOUT_BEST_EFFORT_TEXT,
  TIMEOUT_STATUS_TEXT,
  navigation_detail_for,
  title_block,
} from "./toolbar_navigation";
import { percent_text, SliderSender } from "./toolbar_slider";
import { page_theme, type ViewContext } from "./view";

export type ToolbarContext = ViewContext<Extract<Route, { view: "browser" }>>;

export interface ToolbarOptions {
  /** Where the leave-hide hint's flag is kept; the page's local storage by default. */
  hint_storage?: HintStorage;
}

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

const SEARCH_ENGINES: ReadonlySet<unknown> = new Set(["bing", "google", "duckduckgo"]);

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

/** A primary-button press; a press that reports no button counts as one. */
function is_primary_press(event: PointerEvent): boolean {
  return typeof event.button !== "number" || event.button === 0;
}

export function start_toolbar(context: ToolbarContext, options: ToolbarOptions = {}): void {
  const { document, window, call } = context;
  const $ = <E extends Element = HTMLElement>(selector: string) => require_element<E>(document, selector);

  // Every element first: a page without one is not wired at all.
  const strip = $("#browser-toolbar");
  const drag_handle = $("#window-drag-handle");
  const favicon = $("#toolbar-favicon");
  const title = $("#toolbar-title");
  const host = $("#toolbar-host");
  const status_line = $("#toolbar-status");
  const opacity_control = $("#toolbar-opacity-control");
  const opacity_input = $<HTMLInputElement>("#opacity-input");
  const opacity_output = $("#opacity-output");
  const hide_button = $<HTMLButtonElement>("#hide-mode-button");
  const pin_button = $<HTMLButtonElement>("#always-on-top-button");
  const more_button = $<HTMLButtonElement>("#more-button");
  const close_button = $<HTMLButtonElement>("#close-window-button");
  const menu = $("#more-menu");
  const error_panel = $("#load-error-panel");
  const error_text_element = $("#load-error-text");
  const retry_button = $<HTMLButtonElement>("#load-error-retry-button");
  const error_copy_button = $<HTMLButtonElement>("#load-error-copy-button");
  const error_external_button = $<HTMLButtonElement>("#load-error-external-button");
  const back_button = $<HTMLButtonElement>("#back-button");
  const forward_button = $<HTMLButtonElement>("#forward-button");
  const reload_button = $<HTMLButtonElement>("#reload-button");
  const form = $<HTMLFormElement>("#toolbar-form");
  const address = $<HTMLInputElement>("#toolbar-address");
  const bookmark_button = $<HTMLButtonElement>("#bookmark-button");
  const zoom_input = $<HTMLInputElement>("#zoom-input");
  const zoom_output = $("#zoom-output");
  const copy_button = $<HTMLButtonElement>("#copy-url-button");
  const new_window_button = $<HTMLButtonElement>("#new-window-button");
  const external_button = $<HTMLButtonElement>("#open-external-button");
  const resize_handles = (["north-west", "north", "north-east"] as const).map(
    (direction) => [direction, $(`#resize-${direction}`)] as const,
  );

  const status: StatusSink = (text, kind) => {
    status_line.textContent = text;
    status_line.title = text;
    status_line.dataset.error = kind === "error" ? "true" : "false";
  };
  const fail = (prefix: string) => (error: unknown) => status(prefix + error_text(error), "error");
  const command = (name: string, args: CommandArgs = {}) => call(name, args);

  // A control with a bubble keeps its text there only: a native title as
  // well would show a second tooltip, which the engine also leaves standing
  // with its old text when the control changes under a resting pointer.
  const set_tooltip = (control: HTMLElement, text: string) => {
    control.dataset.tooltip = text;
    control.removeAttribute("title");
  };

  // Icons, then each button's tooltip from its title.
  const icons: Array<[HTMLElement, IconName]> = [
    [back_button, "back"],
    [forward_button, "forward"],
    [reload_button, "reload"],
    [pin_button, "pin"],
    [more_button, "more"],
    [copy_button, "copy"],
    [new_window_button, "new-window"],
    [external_button, "external"],
    [bookmark_button, "bookmark"],
    [close_button, "close"],
  ];
  for (const [button, name] of icons) {
    set_icon(button, name);
    set_tooltip(button, button.title);
  }
  set_tooltip(hide_button, hide_button.title);
  // The slider sits inside the opacity control, whose bubble is the one
  // shown over it: the slider's own text stays for assistive technology, and
  // a refused value puts its reason into the bubble until a value is taken.
  const opacity_tip = opacity_control.dataset.tooltip ?? "";
  const opacity_description = opacity_input.title;
  const describe_opacity = (text: string | null) => {
    opacity_input.setAttribute("aria-description", text ?? opacity_description);
    set_tooltip(opacity_control, text ?? opacity_tip);
  };
  opacity_input.removeAttribute("title");
  describe_opacity(null);

  void page_theme(context, status).load();

  // The error panel: its text also takes the failures of the actions that
  // the user tries from it, so the reason stays in sight.
  const panel_shown = () => !error_panel.hidden;
  const show_panel = (shown: boolean) => {
    error_panel.hidden = !shown;
    menu.dataset.loadError = shown ? "true" : "false";
  };
  const action_status: StatusSink = (text, kind) => {
    status(text, kind);
    if (kind === "error" && panel_shown()) {
      error_text_element.textContent = text;
    }
  };
  const action = (label: string, run: () => Promise<unknown>) => report_action(action_status, label, run);

  // Menu and hover tracking.
  const report_interaction = (source: InteractionSource, active: boolean) => {
    command("set_browser_interaction_active", { source, active }).catch(fail("交互保护失败："));
  };
  const expanded = new ExpandedState(
    (value) => command("set_browser_toolbar_expanded", { expanded: value }),
    fail("工具栏浮层布局失败："),
  );
  let menu_open = false;
  const set_menu = (open: boolean, focus: "move-focus" | "keep-focus") => {
    const changed = open !== menu_open;
    menu_open = open;
    menu.dataset.open = open ? "true" : "false";
    menu.setAttribute("aria-hidden", open ? "false" : "true");
    more_button.setAttribute("aria-expanded", open ? "true" : "false");
    if (changed) {
      report_interaction("menu", open);
      expanded.menu(open);
    }
    if (open && focus === "move-focus") {
      (panel_shown() ? retry_button : back_button).focus();
    }
  };
  set_menu(false, "keep-focus");
  const hovered: Array<[HTMLElement, HoverControl]> = [
    [opacity_control, "opacity"],
    [hide_button, "hide-mode"],
    [pin_button, "pin"],
    [more_button, "more"],
    [close_button, "close"],
  ];
  for (const [element, control] of hovered) {
    element.addEventListener("pointerenter", () => expanded.hover(control, true));
    element.addEventListener("pointerleave", () => expanded.hover(control, false));
  }

  // Address and title block.
  const show_page = (url: string, page_title: string) => {
    address.value = url;
    const block = title_block(url, page_title);
    favicon.textContent = block.letter;
    title.textContent = block.title;
    host.textContent = block.host;
  };
  const read_current_url = () =>
    command("current_browser_url")
      .then((url) => show_page(String(url), ""))
      .catch(fail("读取当前网址失败："));

  let search_engine = "bing";
  const read_search_engine = async (): Promise<boolean> => {
    try {
      const settings = await command("get_app_settings");
      const engine = (settings as { searchEngine?: unknown } | null)?.searchEngine;
      if (SEARCH_ENGINES.has(engine)) {
        search_engine = engine as string;
      }
      return true;
    } catch (error) {
      fail("读取搜索设置失败：")(error);
      return false;
    }
  };

  const copy_address = async () => {
    try {
      const url = await command("copy_browser_url");
      await copy_text(String(url), { document, navigator: window.navigator ?? null });
      status("网址已复制", "info");
    } catch (error) {
      action_status(`复制网址失败：${error_text(error)}`, "error");
    }
  };
  const open_external = () => void action("使用系统浏览器打开", () => command("open_browser_external"));
  const reload = (label: string) => void action(label, () => command("reload_browser"));
  const new_window = () => void action("新建窗口", () => command("new_browser", { url: null }));
  const history_step = (label: string, name: string) => async () => {
    if (await action(label, () => command(name))) {
      await read_current_url();
    }
  };

  // Controls.
  back_button.addEventListener("click", history_step("后退", "go_back_browser"));
  forward_button.addEventListener("click", history_step("前进", "go_forward_browser"));
  reload_button.addEventListener("click", () => reload("刷新"));
  retry_button.addEventListener("click", () => reload("重试"));
  copy_button.addEventListener("click", () => void copy_address());
  error_copy_button.addEventListener("click", () => void copy_address());
  external_button.addEventListener("click", open_external);
  error_external_button.addEventListener("click", open_external);
  new_window_button.addEventListener("click", new_window);
  bookmark_button.addEventListener("click", () => void action("收藏当前网页", () => command("add_current_bookmark")));
  close_button.addEventListener("click", () => void action("关闭当前窗口", () => command("close_browser")));
  more_button.addEventListener("click", () => set_menu(!menu_open, "move-focus"));

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const text = address.value;
    void (async () => {
      if (!(await read_search_engine())) {
        return;
      }
      const result = classify_address(text, search_engine);
      if (!result.ok) {
        status(result.error.message, "error");
        return;
      }
      const target = result.value;
      if (target.kind === "external") {
        try {
          await command("open_external_url", { url: target.url });
          status(`已使用系统默认应用打开 ${target.protocol}: 链接`, "info");
        } catch (error) {
          fail("系统应用打开失败：")(error);
        }
        return;
      }
      try {
        address.value = String(await command("navigate_browser", { url: target.url }));
      } catch (error) {
        fail("地址跳转失败：")(error);
      }
    })();
  });

  // Outside clicks, Escape and the keyboard shortcut.
  document.addEventListener("click", (event) => {
    const target = event.target as Node | null;
    if (menu_open && target !== null && !menu.contains(target) && !more_button.contains(target)) {
      set_menu(false, "keep-focus");
    }
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && menu_open) {
      set_menu(false, "keep-focus");
      more_button.focus();
      return;
    }
    if (!event.repeat && (event.ctrlKey || event.metaKey) && (event.key === "n" || event.key === "N")) {
      event.preventDefault();
      new_window();
    }
  });

  // The load state pushed in by the native side.
  window.addEventListener(NAVIGATION_STATE_EVENT, (event) => {
    const detail = navigation_detail_for((event as CustomEvent<unknown>).detail, context.route.browserId);
    if (detail === null) {
      return;
    }
    show_page(detail.url, detail.title);
    document.body.dataset.browserLoadState = detail.state;
    if (detail.title !== "") {
      document.title = `${detail.title} — ${APP_NAME}`;
    }
    switch (detail.state) {
      case "started":
        show_panel(false);
        status("正在加载…", "info");
        break;
      case "finished":
        show_panel(false);
        status("加载完成", "info");
        break;
      case "timeout":
        error_text_element.textContent = detail.bestEffort ? TIMEOUT_BEST_EFFORT_TEXT : LOAD_FAILED_TEXT;
        show_panel(true);
        status(TIMEOUT_STATUS_TEXT, "error");
        set_menu(true, "keep-focus");
        break;
      case "title":
        break;
    }
  });

  // Window-state controls.
  const show_slider = (input: HTMLInputElement, output: Element) => (value: number) => {
    input.value = String(Math.round(value * 100));
    output.textContent = percent_text(value);
  };
  const opacity = new SliderSender({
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
  const zoom = new SliderSender({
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
  wire_slider(opacity_input, opacity_output, opacity);
  wire_slider(zoom_input, zoom_output, zoom);

  let pinned = true;
  let pin_clicked = false;
  const show_pin = (on: boolean) => {
    pinned = on;
    const text = on ? "取消置顶" : "保持置顶";
    pin_button.dataset.active = on ? "true" : "false";
    pin_button.setAttribute("aria-pressed", on ? "true" : "false");
    set_tooltip(pin_button, text);
  };
  let hide_mode: HideMode = "none";
  let eye_clicked = false;
  const show_hide_mode = (mode: HideMode) => {
    hide_mode = mode;
    const texts = HIDE_MODE_TEXTS[mode];
    const on = mode === "leave" ? "true" : "false";
    hide_button.dataset.active = on;
    hide_button.setAttribute("aria-pressed", on);
    hide_button.setAttribute("aria-label", texts.name);
    set_tooltip(hide_button, texts.title);
    set_icon(hide_button, texts.icon);
  };
  show_pin(true);
  set_icon(hide_button, "show");

  // A click while the button waits for its answer does nothing; the button
  // is usable again whatever the answer.
  const toggle = async (button: HTMLButtonElement, run: () => Promise<void>) => {
    if (button.disabled) {
      return;
    }
    // A disabled control cannot hold the focus. The engine takes it away at
    // its next rendering update, which may come only after the answer has
    // enabled the button again; then the button keeps the focus and the
    // strip's focus report holds auto-hide off. Giving it up first ends the
    // report whatever the timing.
    if (document.activeElement === button) {
      button.blur();
    }
    button.disabled = true;
    try {
      await run();
    } finally {
      button.disabled = false;
    }
  };
  pin_button.addEventListener("click", () => {
    void toggle(pin_button, async () => {
      pin_clicked = true;
      const wanted = !pinned;
      try {
        const reply = await command("set_browser_always_on_top", { alwaysOnTop: wanted });
        show_pin(typeof reply === "boolean" ? reply : wanted);
      } catch (error) {
        fail("置顶切换失败：")(error);
      }
    });
  });
  const hint_storage = options.hint_storage ?? window_storage(window);
  hide_button.addEventListener("click", () => {
    void toggle(hide_button, async () => {
      eye_clicked = true;
      const before = hide_mode;
      const wanted: HideMode = before === "none" ? "leave" : "none";
      try {
        const reply = await command("set_browser_hide_mode", { hideMode: wanted });
        const mode = is_hide_mode(reply) ? reply : wanted;
        show_hide_mode(mode);
        if (mode === "leave" && leave_hide_hint_due(hint_storage)) {
          status("恢复需要使用全局快捷键或托盘菜单", "info");
        } else {
          status(mode === "leave" ? "已启用离开隐藏" : "已关闭离开隐藏", "info");
        }
      } catch (error) {
        show_hide_mode(before);
        fail("隐藏模式切换失败：")(error);
      }
    });
  });

  command("get_browser_window_state")
    .then((reply) => {
      const state = parse_window_state(reply);
      if (state === null) {
        status("窗口状态初始化失败：窗口状态格式无效", "error");
        return;
      }
      opacity.adopt_saved(state.opacity);
      if (!zoom.touched) {
        zoom.adopt_saved(state.zoom);
      }
      if (!pin_clicked) {
        show_pin(state.alwaysOnTop);
      }
      if (!eye_clicked) {
        show_hide_mode(state.hideMode);
      }
    })
    .catch(fail("窗口状态初始化失败："));

  // Interaction reports.
  strip.addEventListener("focusin", () => report_interaction("focus", true));
  strip.addEventListener("focusout", () => {
    // Focus moving between two controls of the strip leaves one before it
    // enters the other; only after this event is it known where it went.
    window.setTimeout(() => {
      if (!strip.contains(document.activeElement)) {
        report_interaction("focus", false);
      }
    }, 0);
  });
  const pointer = new PointerPress(report_interaction);
  strip.addEventListener("pointerdown", () => pointer.press());
  window.addEventListener("pointerup", () => pointer.release());
  window.addEventListener("pointercancel", () => pointer.release());
  window.addEventListener("blur", () => {
    report_interaction("focus", false);
    pointer.release();
    set_menu(false, "keep-focus");
    expanded.clear_hover();
  });

  // Drag and resize: the native side takes over the pressed button, so the
  // press is not an interaction of its own (no release would end it).
  drag_handle.addEventListener("pointerdown", (event) => {
    if (!is_primary_press(event)) {
      return;
    }
    event.stopPropagation();
    command("start_browser_drag").catch(fail("窗口移动失败："));
  });
  for (const [direction, handle] of resize_handles) {
    handle.addEventListener("pointerdown", (event) => {
      if (!is_primary_press(event)) {
        return;
      }
      event.stopPropagation();
      command("start_browser_resize", { direction }).catch(fail("窗口缩放失败："));
    });
  }

  void read_search_engine();
  void read_current_url();
}
