// The launcher's list of open browser windows: rows with their actions, the
// bulk actions, and a refresh that never runs twice at once.

import { favicon_image } from "../shell/favicon_badge";
import { icon } from "../shell/icons";
import { require_element } from "../shell/required";
import { error_text } from "../shell/status";
import { element, failure_text, tool_button, type LauncherPage } from "./launcher_page";
import { windows_of, type BrowserWindowSummary } from "./launcher_replies";

export const WINDOW_REFRESH_MS = 2000;

const NO_HOST_LETTER = "网";

/** The letter square of a window row, with the site's /favicon.ico over it. */
function window_badge(document: Document, url: string): HTMLElement {
  let host = url;
  let favicon: string | null = null;
  try {
    const parsed = new URL(url);
    host = parsed.hostname;
    favicon = new URL("/favicon.ico", parsed).href;
  } catch {
    // Unparsed: the letter of the text itself, no image.
  }
  const badge = element(document, "span", "favicon-badge");
  badge.title = host;
  const first = Array.from(host)[0];
  const letter = element(document, "span", "favicon-letter", first === undefined ? NO_HOST_LETTER : first.toUpperCase());
  letter.setAttribute("aria-hidden", "true");
  badge.append(letter);
  const image = favicon === null ? null : favicon_image(document, favicon);
  if (image !== null) badge.append(image);
  return badge;
}

// Writes that leave the element alone when it already shows the value: an
// equal text written again still replaces the text node, an equal attribute
// still records a change.
function set_text(target: HTMLElement, text: string): void {
  if (target.textContent !== text) target.textContent = text;
}

function set_hidden(target: HTMLElement, hidden: boolean): void {
  if (target.hidden !== hidden) target.hidden = hidden;
}

function set_data(target: HTMLElement, key: string, value: string): void {
  if (target.dataset[key] !== value) target.dataset[key] = value;
}

export function count_text(windows: readonly BrowserWindowSummary[]): string {
  if (windows.length === 0) return "暂无窗口";
  const visible = windows.filter((item) => item.visible).length;
  return `${windows.length} 个窗口 · ${visible} 个正在显示`;
}

export class WindowList {
  private readonly m_list: HTMLElement;
  private readonly m_empty: HTMLElement;
  private readonly m_count: HTMLElement;
  private m_refreshing = false;

  constructor(private readonly m_page: LauncherPage) {
    const root = m_page.document;
    this.m_list = require_element(root, "#window-list");
    this.m_empty = require_element(root, "#window-empty");
    this.m_count = require_element(root, "#window-count-label");
    this.bind_bulk("#show-all-windows-button", "show_all_browser_windows", "已显示全部窗口");
    this.bind_bulk("#hide-all-windows-button", "hide_all_browser_windows", "已隐藏全部窗口");
    require_element(root, "#close-all-windows-button").addEventListener("click", () => {
      if (!m_page.window.confirm("确定关闭全部悬浮网页窗口吗？")) return;
      void this.act("close_all_browser_windows", {}, "已关闭全部窗口");
    });
    for (const selector of ["#new-window-dashboard-button", "#empty-new-window-button", "#tip-new-window-button"]) {
      this.bind_bulk(selector, "new_browser", "已新建浏览窗口", { url: null });
    }
  }

  /** Refreshes now and then every two seconds while the page is visible. */
  start(): void {
    void this.refresh();
    this.m_page.window.setInterval(() => {
      if (this.m_page.document.visibilityState === "visible") void this.refresh();
    }, WINDOW_REFRESH_MS);
  }

  /** Reads the list again; a refresh asked for while one runs is dropped, not queued. */
  async refresh(): Promise<void> {
    if (this.m_refreshing) return;
    this.m_refreshing = true;
    try {
      this.render(windows_of(await this.m_page.call("list_browser_windows", {})));
    } catch (error) {
      this.m_count.textContent = `读取失败：${error_text(error)}`;
      this.m_page.status(`窗口列表读取失败：${error_text(error)}`, "error");
    } finally {
      this.m_refreshing = false;
    }
  }

  /** Runs one window or bulk action: its success text and a refresh, or the failure rule. */
  async act(command: string, args: Record<string, unknown>, success: string): Promise<void> {
    try {
      await this.m_page.call(command, args);
    } catch (error) {
      this.m_page.status(failure_text(success, error), "error");
      return;
    }
    this.m_page.status(success, "info");
    await this.refresh();
  }

  private bind_bulk(selector: string, command: string, success: string, args: Record<string, unknown> = {}): void {
    require_element(this.m_page.document, selector).addEventListener("click", () => void this.act(command, args, success));
  }

  // A refresh redraws only what changed: a row keeps its badge (and so its
  // loaded icon) while its address stays the same, and a list that did not
  // change writes nothing at all, so the page is neither laid out nor painted
  // again every two seconds.
  private render(windows: BrowserWindowSummary[]): void {
    const kept = new Map<string, HTMLElement>();
    for (const row of Array.from(this.m_list.children) as HTMLElement[]) {
      if (row.dataset.browserId !== undefined) kept.set(row.dataset.browserId, row);
    }
    const rows = windows.map((item) => {
      const row = kept.get(String(item.browserId)) ?? this.new_row(item);
      this.update_row(row, item);
      return row;
    });
    // Rows that are already in place stay put, so nothing under the pointer
    // is taken out and put back.
    rows.forEach((row, index) => {
      if (this.m_list.children[index] !== row) this.m_list.insertBefore(row, this.m_list.children[index] ?? null);
    });
    while (this.m_list.children.length > rows.length) this.m_list.lastElementChild!.remove();
    set_hidden(this.m_list, windows.length === 0);
    set_hidden(this.m_empty, windows.length !== 0);
    set_text(this.m_count, count_text(windows));
  }

  private new_row(item: BrowserWindowSummary): HTMLElement {
    const document = this.m_page.document;
    const row = element(document, "div", "window-row");
    row.dataset.browserId = String(item.browserId);
    const text = element(document, "div", "window-text");
    text.append(element(document, "span", "window-title"), element(document, "span", "window-host"));
    row.append(
      element(document, "span", "favicon-badge"),
      text,
      element(document, "span", "window-state"),
      element(document, "div", "window-actions"),
    );
    return row;
  }

  private update_row(row: HTMLElement, item: BrowserWindowSummary): void {
    const document = this.m_page.document;
    const text_of = (selector: string, text: string) => set_text(row.querySelector<HTMLElement>(selector)!, text);
    set_data(row, "visible", String(item.visible));
    if (row.dataset.url !== item.url) {
      row.dataset.url = item.url;
      row.querySelector(".favicon-badge")!.replaceWith(window_badge(document, item.url));
    }
    let host = item.url;
    try {
      host = new URL(item.url).hostname;
    } catch {
      // The URL text stands for the host.
    }
    text_of(".window-title", item.title || item.url);
    text_of(".window-host", host);
    const state = row.querySelector<HTMLElement>(".window-state")!;
    text_of(".window-state", `${item.visible ? "正在显示" : "已隐藏"} · ${item.alwaysOnTop ? "已置顶" : "未置顶"}`);
    set_data(state, "visible", String(item.visible));
    set_data(state, "alwaysOnTop", String(item.alwaysOnTop));
    const actions = row.querySelector<HTMLElement>(".window-actions")!;
    const shape = item.visible ? "visible" : "hidden";
    if (actions.dataset.shape === shape) return;
    actions.dataset.shape = shape;
    const id = { browserId: item.browserId };
    const action = (name: Parameters<typeof icon>[1], label: string, command: string, success: string) => {
      // Its label shows in the list's bubble; a native title would be a second tooltip.
      const button = tool_button(document, name, label, "window-action");
      button.addEventListener("click", () => void this.act(command, id, success));
      return button;
    };
    const buttons = item.visible
      ? [
          action("external", "聚焦窗口", "focus_browser_window", "窗口已聚焦"),
          action("hide", "隐藏窗口", "hide_browser_window", "窗口已隐藏"),
        ]
      : [action("show", "显示窗口", "show_browser_window", "窗口已显示")];
    buttons.push(action("close", "关闭窗口", "close_browser_window", "窗口已关闭"));
    actions.replaceChildren(...buttons);
  }
}
