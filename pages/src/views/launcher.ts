// The launcher and settings controller. Both windows show the same page: the
// launcher content (address field, bookmarks, windows, history, status card)
// in `main`, the settings content in `settings`; the header, the status line
// and the keyboard shortcuts are shared.

import { classify_address } from "../address/classify_address";
import { require_element } from "../shell/required";
import { error_text } from "../shell/status";
import { BookmarkLibrary } from "./launcher_bookmarks";
import { HistoryList } from "./launcher_history";
import { attempt, install_tool_tooltips, type LauncherPage } from "./launcher_page";
import { opened_of, runtime_info_of, setting_of } from "./launcher_replies";
import { WindowList } from "./launcher_windows";

/** The runtime card's value and whether its dot shows ready. */
export function runtime_status_of(reply: unknown): { text: string; ready: boolean } {
  const info = runtime_info_of(reply);
  const shortcut = info.shortcutReady
    ? `快捷键 ${info.shortcut}`
    : `快捷键冲突：${info.shortcutError ?? info.shortcut}`;
  return {
    text: `${info.platform} · ${info.architecture} · v${info.appVersion} · ${shortcut}`,
    ready: info.webviewHostReady && info.shortcutReady,
  };
}

export type AddressOutcome = "refused" | "external" | "opened" | "failed";

export class AddressForm {
  private readonly m_form: HTMLFormElement;
  private readonly m_input: HTMLInputElement;
  private readonly m_submit: HTMLButtonElement;
  private m_engine = "bing";

  constructor(
    private readonly m_page: LauncherPage,
    private readonly m_opened: () => Promise<void>,
  ) {
    const root = m_page.document;
    this.m_form = require_element<HTMLFormElement>(root, "#open-form");
    this.m_input = require_element<HTMLInputElement>(root, "#address-input");
    this.m_submit = require_element<HTMLButtonElement>(root, "#open-submit");
    this.m_form.addEventListener("submit", (event) => {
      event.preventDefault();
      void this.submit();
    });
  }

  focus(): void {
    this.m_input.focus();
  }

  /** Reads the engine, classifies the text and opens it in a window or hands it to the system. */
  async submit(): Promise<AddressOutcome> {
    const page = this.m_page;
    const settings = await attempt(page, "读取搜索设置失败：", () => page.call("get_app_settings", {}));
    if (settings === undefined) return "failed";
    const engine = setting_of(settings, "searchEngine");
    if (typeof engine === "string") this.m_engine = engine;
    const result = classify_address(this.m_input.value, this.m_engine);
    if (!result.ok) {
      page.status(result.error.message, "error");
      return "refused";
    }
    const action = result.value;
    this.m_submit.disabled = true;
    try {
      if (action.kind === "external") {
        page.status("正在调用系统默认应用…", "info");
        await page.call("open_external_url", { url: action.url });
        page.status(`已使用系统默认应用打开 ${action.protocol}: 链接。`, "info");
        return "external";
      }
      page.status("正在创建独立浏览窗口…", "info");
      const opened = opened_of(await page.call("open_browser", { url: action.url }));
      if (opened.url !== null) this.m_input.value = opened.url;
      page.status(`已创建浏览窗口 #${opened.browserId}。`, "info");
    } catch (error) {
      page.status(`打开失败：${error_text(error)}`, "error");
      return "failed";
    } finally {
      this.m_submit.disabled = false;
    }
    await this.m_opened();
    return "opened";
  }
}

export interface LauncherParts {
  windows: WindowList;
  bookmarks: BookmarkLibrary;
  history: HistoryList;
  address: AddressForm;
}

/** Wires the launcher content and issues its start calls without waiting for one another. */
export function start_launcher(page: LauncherPage): LauncherParts {
  const root = page.document;
  const content = require_element(root, ".launcher-content");
  const bubble = require_element(root, ".launcher-content .action-tooltip");
  const runtime = require_element(root, "#runtime-status");
  const dot = require_element(root, "#status-dot");
  const windows = new WindowList(page);
  const bookmarks = new BookmarkLibrary(page);
  const history = new HistoryList(page);
  const address = new AddressForm(page, () => windows.refresh());
  install_tool_tooltips(content, bubble);
  require_element(root, "#header-settings-button").addEventListener("click", () => {
    void attempt(page, "打开设置失败：", () => page.call("show_settings_window", {}));
  });
  install_keyboard(page, { refresh: () => windows.refresh(), focus_address: () => address.focus() });

  void bookmarks.load();
  void history.load();
  windows.start();
  void read_runtime_status(page, runtime, dot);
  return { windows, bookmarks, history, address };
}

async function read_runtime_status(page: LauncherPage, value: HTMLElement, dot: HTMLElement): Promise<void> {
  try {
    const status = runtime_status_of(await page.call("get_runtime_info", {}));
    value.textContent = status.text;
    dot.dataset.ready = String(status.ready);
  } catch (error) {
    value.textContent = `检测失败：${error_text(error)}`;
    dot.dataset.ready = "false";
  }
}

export interface KeyboardHooks {
  /** Runs after a window was created with Ctrl or Command N (the launcher refreshes its list). */
  refresh: (() => Promise<void>) | null;
  focus_address: () => void;
}

/**
 * Ctrl or Command with N opens a new browser window, with K focuses the
 * address field. Auto-repeated presses are left alone; the shortcut
 * recorder keeps its presses from reaching the page.
 */
export function install_keyboard(page: LauncherPage, hooks: KeyboardHooks): void {
  page.document.addEventListener("keydown", (event) => {
    if (event.repeat || !(event.ctrlKey || event.metaKey)) return;
    const key = event.key.toLowerCase();
    if (key === "n") {
      event.preventDefault();
      void new_browser_from_keyboard(page, hooks.refresh);
    } else if (key === "k") {
      event.preventDefault();
      hooks.focus_address();
    }
  });
}

async function new_browser_from_keyboard(page: LauncherPage, refresh: (() => Promise<void>) | null): Promise<void> {
  page.status("正在创建新浏览窗口…", "info");
  const reply = await attempt(page, "新建窗口失败：", () => page.call("new_browser", { url: null }));
  if (reply === undefined) return;
  page.status(`已创建浏览窗口 #${opened_of(reply).browserId}。`, "info");
  if (refresh !== null) await refresh();
}
