// The settings view: theme, search engine, start at login, the keep-running
// choice, the global shortcut with its recorder, clearing site data and the
// update check. Every result goes to the page's one status line.

import { require_element } from "../shell/required";
import { error_text, type StatusSink } from "../shell/status";
import { is_theme_preference, type ThemeController } from "../shell/theme";
import { attempt, succeeded, type LauncherPage } from "./launcher_page";
import { setting_of, update_check_of } from "./launcher_replies";
import { is_mac_user_agent, record_shortcut, SuperKeyTracker } from "./settings_shortcut_recorder";

const SEARCH_ENGINES: ReadonlySet<string> = new Set(["bing", "google", "duckduckgo"]);

/** The status text after an update check. */
export function update_check_text(reply: unknown): string {
  const check = update_check_of(reply);
  return offered_version(reply) !== null
    ? `${check.message}（${check.currentVersion} → ${check.version}）`
    : `${check.message}（当前 ${check.currentVersion}）`;
}

/** The version an update check offers, or null when there is none to install. */
export function offered_version(reply: unknown): string | null {
  const check = update_check_of(reply);
  return check.available && check.version !== null && check.version !== "" ? check.version : null;
}

/**
 * The settings window's one status line, placed right after the control
 * whose action wrote into it (each new text replaces the previous one and
 * moves the line there); texts of no control go to the top of the panel.
 * The line is scrolled into sight when it lands outside it.
 */
export class SettingsStatusLine {
  constructor(
    private readonly m_line: HTMLElement,
    private readonly m_top: HTMLElement,
  ) {
    m_top.append(m_line);
  }

  /** The sink that puts the line after `anchor` (at the top for null). */
  at(anchor: Element | null): StatusSink {
    return (text, kind) => {
      if (anchor === null) {
        if (this.m_line.parentElement !== this.m_top) this.m_top.append(this.m_line);
      } else if (anchor.nextElementSibling !== this.m_line) {
        anchor.after(this.m_line);
      }
      this.m_line.textContent = text;
      this.m_line.dataset.kind = kind;
      this.m_line.scrollIntoView?.({ block: "nearest" });
    };
  }
}

export class SettingsView {
  private readonly m_tab: HTMLElement;
  private readonly m_engine: HTMLSelectElement;
  private readonly m_autostart: HTMLInputElement;
  private readonly m_keep_running: HTMLInputElement;
  private readonly m_shortcut: HTMLInputElement;
  private readonly m_save_shortcut: HTMLButtonElement;
  private readonly m_clear_site_data: HTMLButtonElement;
  private readonly m_check_updates: HTMLButtonElement;
  private readonly m_general_status: StatusSink;
  private readonly m_shortcut_status: StatusSink;
  private readonly m_data_status: StatusSink;
  private readonly m_super = new SuperKeyTracker();
  private m_remembered_engine = "bing";
  private m_remembered_shortcut = "Command+Option+B";

  constructor(
    private readonly m_page: LauncherPage,
    private readonly m_theme: ThemeController,
    line: SettingsStatusLine = new SettingsStatusLine(
      require_element(m_page.document, "#form-message"),
      require_element(m_page.document, ".settings-status-slot"),
    ),
  ) {
    const root = m_page.document;
    this.m_general_status = line.at(require_element(root, ".settings-checks"));
    this.m_shortcut_status = line.at(require_element(root, ".shortcut-row"));
    this.m_data_status = line.at(require_element(root, ".settings-buttons"));
    this.m_tab = require_element(root, "#settings-tab");
    require_element(root, "#settings-panel");
    this.m_engine = require_element<HTMLSelectElement>(root, "#search-engine-select");
    this.m_autostart = require_element<HTMLInputElement>(root, "#autostart-checkbox");
    this.m_keep_running = require_element<HTMLInputElement>(root, "#keep-running-checkbox");
    this.m_shortcut = require_element<HTMLInputElement>(root, "#shortcut-input");
    this.m_save_shortcut = require_element<HTMLButtonElement>(root, "#save-shortcut-button");
    this.m_clear_site_data = require_element<HTMLButtonElement>(root, "#clear-site-data-button");
    this.m_check_updates = require_element<HTMLButtonElement>(root, "#check-updates-button");
  }

  get remembered_shortcut(): string {
    return this.m_remembered_shortcut;
  }

  start(): void {
    const page = this.m_page;
    this.m_tab.addEventListener("click", () => void this.select_tab());
    require_element(page.document, "#header-settings-button").addEventListener("click", () => void this.select_tab());
    this.m_engine.addEventListener("change", () => void this.change_engine());
    this.m_autostart.addEventListener("change", () => void this.change_autostart());
    this.m_keep_running.addEventListener("change", () => void this.change_keep_running());
    this.m_shortcut.addEventListener("focus", () => this.m_shortcut_status("请直接按下新的快捷键组合，按 Esc 取消", "info"));
    this.m_shortcut.addEventListener("keydown", (event) => {
      this.m_super.down(event);
      this.record(event);
    });
    this.m_shortcut.addEventListener("keyup", (event) => this.m_super.up(event));
    this.m_shortcut.addEventListener("blur", () => this.m_super.clear());
    this.m_save_shortcut.addEventListener("click", () => void this.save_shortcut());
    this.m_clear_site_data.addEventListener("click", () => void this.clear_site_data());
    this.m_check_updates.addEventListener("click", () => void this.check_updates());
    void this.select_tab();
  }

  /** Shows the tab "常规与外观" (the only panel of this window) and reads the settings again. */
  async select_tab(): Promise<void> {
    this.m_tab.dataset.active = "true";
    this.m_tab.setAttribute("aria-selected", "true");
    await this.load();
  }

  async load(): Promise<void> {
    const page = this.m_page;
    const replies = await attempt(page, "本地数据读取失败：", () =>
      Promise.all([page.call("get_app_settings", {}), page.call("get_autostart_enabled", {})]),
    );
    if (replies === undefined) return;
    const [settings, autostart] = replies;
    const engine = setting_of(settings, "searchEngine");
    if (typeof engine === "string" && SEARCH_ENGINES.has(engine)) {
      this.m_remembered_engine = engine;
      this.m_engine.value = engine;
    }
    const shortcut = setting_of(settings, "shortcut");
    if (typeof shortcut === "string") {
      this.m_remembered_shortcut = shortcut;
      this.m_shortcut.value = shortcut;
    }
    this.m_autostart.checked = autostart === true;
    this.m_keep_running.checked = setting_of(settings, "keepRunningAfterLastWindow") !== false;
    const theme = setting_of(settings, "themePreference");
    this.m_theme.apply(is_theme_preference(theme) ? theme : "system");
  }

  private async change_engine(): Promise<void> {
    const sent = this.m_engine.value;
    await this.change(this.m_engine, async () => {
      try {
        const reply = await this.m_page.call("set_search_engine", { engine: sent });
        const engine = setting_of(reply, "searchEngine");
        this.m_remembered_engine = typeof engine === "string" && SEARCH_ENGINES.has(engine) ? engine : sent;
        this.m_engine.value = this.m_remembered_engine;
        this.m_general_status("搜索引擎已保存", "info");
      } catch (error) {
        this.m_engine.value = this.m_remembered_engine;
        this.m_general_status(`保存失败：${error_text(error)}`, "error");
      }
    });
  }

  private async change_autostart(): Promise<void> {
    const sent = this.m_autostart.checked;
    await this.change(this.m_autostart, async () => {
      try {
        const enabled = (await this.m_page.call("set_autostart_enabled", { enabled: sent })) === true;
        this.m_autostart.checked = enabled;
        this.m_general_status(enabled ? "已启用开机启动" : "已关闭开机启动", "info");
      } catch (error) {
        this.m_autostart.checked = !sent;
        this.m_general_status(`开机启动设置失败：${error_text(error)}`, "error");
      }
    });
  }

  private async change_keep_running(): Promise<void> {
    const sent = this.m_keep_running.checked;
    await this.change(this.m_keep_running, async () => {
      try {
        const reply = await this.m_page.call("set_keep_running_after_last_window", { keepRunning: sent });
        const keep = setting_of(reply, "keepRunningAfterLastWindow") !== false;
        this.m_keep_running.checked = keep;
        this.m_general_status(keep ? "关闭最后窗口后将保留菜单栏/托盘" : "关闭最后窗口后将退出应用", "info");
      } catch (error) {
        this.m_keep_running.checked = !sent;
        this.m_general_status(`关闭行为保存失败：${error_text(error)}`, "error");
      }
    });
  }

  /** A control is disabled while its new value is on its way, and enabled again whatever the outcome. */
  private async change(control: HTMLInputElement | HTMLSelectElement, send: () => Promise<void>): Promise<void> {
    control.disabled = true;
    try {
      await send();
    } finally {
      control.disabled = false;
    }
  }

  private record(event: KeyboardEvent): void {
    // Consumed whole: recording Ctrl+N must not also open a window.
    event.preventDefault();
    event.stopPropagation();
    const page = this.m_page;
    const result = record_shortcut(event, is_mac_user_agent(page.window.navigator.userAgent), this.m_super.held);
    switch (result.kind) {
      case "cancel":
        this.m_shortcut.value = this.m_remembered_shortcut;
        this.m_shortcut_status("已取消快捷键录入", "info");
        return;
      case "modifier-only":
        this.m_shortcut_status("继续按一个字母、数字或功能键", "info");
        return;
      case "no-modifier":
        this.m_shortcut_status("快捷键至少需要一个修饰键", "error");
        return;
      case "unsupported":
        this.m_shortcut_status(`不支持按键：${result.key}`, "error");
        return;
      case "recorded":
        this.m_shortcut.value = result.shortcut;
        this.m_shortcut_status(`已录入 ${result.shortcut}，点击“保存快捷键”生效`, "info");
        return;
    }
  }

  private async save_shortcut(): Promise<void> {
    const page = this.m_page;
    this.m_save_shortcut.disabled = true;
    try {
      const reply = await page.call("set_global_shortcut", { shortcut: this.m_shortcut.value });
      const shortcut = setting_of(reply, "shortcut");
      if (typeof shortcut === "string") this.m_remembered_shortcut = shortcut;
      this.m_shortcut.value = this.m_remembered_shortcut;
      this.m_shortcut_status("全局快捷键已保存", "info");
    } catch (error) {
      this.m_shortcut.value = this.m_remembered_shortcut;
      this.m_shortcut_status(`快捷键保存失败：${error_text(error)}`, "error");
    } finally {
      this.m_save_shortcut.disabled = false;
    }
  }

  private async clear_site_data(): Promise<void> {
    const page = this.m_page;
    if (!page.window.confirm("将退出应用内网站登录，确定清除站点数据吗？")) return;
    if (await succeeded({ ...page, status: this.m_data_status }, "清除失败：", () => page.call("clear_site_data", {}))) {
      this.m_data_status("站点数据已清除", "info");
    }
  }

  async check_updates(): Promise<void> {
    const page = this.m_page;
    this.m_check_updates.disabled = true;
    try {
      this.m_data_status("正在检查签名更新…", "info");
      const reply = await page.call("check_for_updates", {});
      this.m_data_status(update_check_text(reply), "info");
      const version = offered_version(reply);
      if (version === null) return;
      if (!page.window.confirm(`发现版本 ${version}。是否下载已签名更新并安装？应用会自动重启。`)) return;
      this.m_data_status("正在下载并验证更新签名，完成后会自动重启…", "info");
      await page.call("install_update", {});
    } catch (error) {
      this.m_data_status(`检查更新失败：${error_text(error)}`, "error");
    } finally {
      this.m_check_updates.disabled = false;
    }
  }
}
