// The launcher's recent visits: one row per entry, newest first, each
// opening its page in a new browser window.

import { favicon_badge } from "../shell/favicon_badge";
import { require_element } from "../shell/required";
import { report_action } from "../shell/status";
import { attempt, element, succeeded, type LauncherPage } from "./launcher_page";
import { history_of, type HistoryEntry } from "./launcher_replies";

export class HistoryList {
  private readonly m_list: HTMLElement;
  private readonly m_empty: HTMLElement;

  constructor(private readonly m_page: LauncherPage) {
    const root = m_page.document;
    this.m_list = require_element(root, "#history-list");
    this.m_empty = require_element(root, "#history-empty");
    require_element(root, "#history-tab").addEventListener("click", () => void this.load());
    require_element(root, "#clear-history-button").addEventListener("click", () => void this.clear());
  }

  async load(): Promise<void> {
    const reply = await attempt(this.m_page, "本地数据读取失败：", () => this.m_page.call("list_history", {}));
    if (reply === undefined) return;
    const entries = history_of(reply);
    this.m_list.replaceChildren(...entries.map((entry) => this.row(entry)));
    this.m_empty.hidden = entries.length !== 0;
    this.m_list.hidden = entries.length === 0;
  }

  private async clear(): Promise<void> {
    if (!this.m_page.window.confirm("确定清空全部本地访问历史吗？")) return;
    if (!(await succeeded(this.m_page, "清空失败：", () => this.m_page.call("clear_history", {})))) return;
    this.m_page.status("历史记录已清空", "info");
    await this.load();
  }

  private row(entry: HistoryEntry): HTMLElement {
    const document = this.m_page.document;
    const row = element(document, "li", "history-row");
    const label = entry.title || entry.url;
    const open = element(document, "button", "history-open", label);
    open.type = "button";
    open.title = `打开 ${label}`;
    open.addEventListener("click", () => {
      void report_action(this.m_page.status, "打开", () => this.m_page.call("open_browser", { url: entry.url }));
    });
    row.append(favicon_badge(document, entry.url), open);
    return row;
  }
}
