// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { press, settle, start_view, DEFAULT_SETTINGS, type Fixture } from "./view_fixture";

const controls = (f: Fixture) => ({
  engine: f.$<HTMLSelectElement>("#search-engine-select").value,
  shortcut: f.$<HTMLInputElement>("#shortcut-input").value,
  autostart: f.$<HTMLInputElement>("#autostart-checkbox").checked,
  keepRunning: f.$<HTMLInputElement>("#keep-running-checkbox").checked,
  theme: document.documentElement.dataset.themePreference,
});

describe("the settings view", () => {
  it("fills the controls from the settings and start at login, and starts no launcher calls", async () => {
    const f = await start_view("settings", {
      get_app_settings: { searchEngine: "duckduckgo", shortcut: "Ctrl+Shift+K", themePreference: "light" },
      get_autostart_enabled: true,
    });
    expect(controls(f)).toEqual({
      engine: "duckduckgo",
      shortcut: "Ctrl+Shift+K",
      autostart: true,
      keepRunning: true,
      theme: "light",
    });
    expect(f.$$("[data-theme-preference][data-active='true']").map((b) => b.textContent)).toEqual(["浅色"]);
    const commands = new Set(f.calls.map(([name]) => name));
    expect(commands).toEqual(new Set(["get_app_settings", "get_autostart_enabled"]));
    // The status line moved into the settings panel.
    expect(f.$("#settings-panel #form-message")).toBeTruthy();
  });

  it("puts the status line right after the control whose action wrote it", async () => {
    const f = await start_view("settings", {
      set_search_engine: { ...DEFAULT_SETTINGS, searchEngine: "google" },
      check_for_updates: { configured: false, available: false, currentVersion: "0.1.7", version: null, message: "未配置" },
      set_theme_preference: { ...DEFAULT_SETTINGS, themePreference: "light" },
    });
    const line = f.$("#form-message");
    const place = () => line.previousElementSibling?.className;
    f.$<HTMLInputElement>("#shortcut-input").dispatchEvent(new Event("focus"));
    expect([place(), f.status()]).toEqual(["shortcut-row", "请直接按下新的快捷键组合，按 Esc 取消"]);
    f.$("#check-updates-button").click();
    await settle();
    expect([place(), f.status()]).toEqual(["settings-buttons", "未配置（当前 0.1.7）"]);
    f.$("#search-engine-select").dispatchEvent(new Event("change"));
    await settle();
    expect([place(), f.status()]).toEqual(["settings-checks", "搜索引擎已保存"]);
    f.$("[data-theme-preference='light']").click();
    await settle();
    expect([place(), f.status()]).toEqual(["segment", "主题已保存"]);
    expect(f.$$("#form-message")).toHaveLength(1);
  });

  it("records the Super key, which the engine leaves out of the key flags, as Command", async () => {
    const f = await start_view("settings");
    const field = f.$<HTMLInputElement>("#shortcut-input");
    press(field, { key: "Super", code: "MetaLeft" });
    expect(f.status()).toBe("继续按一个字母、数字或功能键");
    press(field, { key: "b", code: "KeyB" });
    expect([field.value, f.status()]).toEqual(["Command+B", "已录入 Command+B，点击“保存快捷键”生效"]);
    field.dispatchEvent(new KeyboardEvent("keyup", { key: "Super", code: "MetaLeft" }));
    press(field, { key: "b", code: "KeyB" });
    expect(f.status()).toBe("快捷键至少需要一个修饰键");
    // A release the field never saw (it lost the focus meanwhile) does not leave Super held.
    press(field, { key: "Super", code: "MetaLeft" });
    field.dispatchEvent(new Event("blur"));
    press(field, { key: "b", code: "KeyB", ctrlKey: true });
    expect(field.value).toBe("Ctrl+B");
  });

  it("keeps what the controls show when loading fails, and the header button reloads", async () => {
    const f = await start_view("settings", { get_autostart_enabled: new Error("无法读取开机启动项") });
    expect(f.status()).toBe("本地数据读取失败：无法读取开机启动项");
    expect(controls(f)).toMatchObject({ engine: "bing", shortcut: "", autostart: false });
    f.replies.set("get_autostart_enabled", true);
    f.$("#header-settings-button").click();
    await settle();
    expect(controls(f)).toMatchObject({ shortcut: "Ctrl+Alt+B", autostart: true });
    expect(f.sent("show_settings_window")).toEqual([]);
  });

  it.each<[string, string, unknown, unknown, string, boolean | string]>([
    ["#autostart-checkbox", "set_autostart_enabled", { enabled: true }, true, "已启用开机启动", true],
    ["#autostart-checkbox", "set_autostart_enabled", { enabled: true }, false, "已关闭开机启动", false],
    ["#autostart-checkbox", "set_autostart_enabled", { enabled: true }, new Error("无法写入开机启动项"), "开机启动设置失败：无法写入开机启动项", false],
    ["#keep-running-checkbox", "set_keep_running_after_last_window", { keepRunning: false }, { ...DEFAULT_SETTINGS, keepRunningAfterLastWindow: false }, "关闭最后窗口后将退出应用", false],
    ["#keep-running-checkbox", "set_keep_running_after_last_window", { keepRunning: false }, new Error("应用数据不可用"), "关闭行为保存失败：应用数据不可用", true],
    ["#search-engine-select", "set_search_engine", { engine: "google" }, { ...DEFAULT_SETTINGS, searchEngine: "google" }, "搜索引擎已保存", "google"],
    ["#search-engine-select", "set_search_engine", { engine: "google" }, new Error("应用数据写入锁不可用"), "保存失败：应用数据写入锁不可用", "bing"],
  ])("%s sends %s and shows %j", async (selector, command, args, reply, status, shown) => {
    const f = await start_view("settings", { [command]: reply });
    const control = f.$<HTMLInputElement | HTMLSelectElement>(selector);
    const box = control instanceof HTMLInputElement ? control : null;
    if (box !== null) box.checked = !box.checked;
    else control.value = "google";
    control.dispatchEvent(new Event("change"));
    expect(control.disabled).toBe(true);
    await settle();
    expect(f.sent(command)).toEqual([args]);
    expect(f.status()).toBe(status);
    expect(box !== null ? box.checked : control.value).toBe(shown);
    expect(control.disabled).toBe(false);
  });

  it("records a shortcut key by key and saves what the native side answers", async () => {
    const f = await start_view("settings", {
      set_global_shortcut: (args: Record<string, unknown>) => ({ ...DEFAULT_SETTINGS, shortcut: args.shortcut }),
    });
    const field = f.$<HTMLInputElement>("#shortcut-input");
    field.dispatchEvent(new Event("focus"));
    expect(f.status()).toBe("请直接按下新的快捷键组合，按 Esc 取消");
    const statuses: string[] = [];
    const keys: KeyboardEventInit[] = [
      { key: "Control", code: "ControlLeft", ctrlKey: true },
      { key: "Alt", code: "AltLeft", ctrlKey: true, altKey: true },
      { key: "k", code: "KeyK", ctrlKey: true, altKey: true },
    ];
    for (const key of keys) {
      expect(press(field, key).defaultPrevented).toBe(true);
      statuses.push(f.status());
    }
    expect(statuses).toEqual(["继续按一个字母、数字或功能键", "继续按一个字母、数字或功能键", "已录入 Ctrl+Alt+K，点击“保存快捷键”生效"]);
    expect(field.value).toBe("Ctrl+Alt+K");
    expect(f.sent("set_global_shortcut")).toEqual([]);
    f.$("#save-shortcut-button").click();
    await settle();
    expect(f.sent("set_global_shortcut")).toEqual([{ shortcut: "Ctrl+Alt+K" }]);
    expect(f.status()).toBe("全局快捷键已保存");

    press(field, { key: "n", code: "KeyN", ctrlKey: true, shiftKey: true });
    expect(field.value).toBe("Ctrl+Shift+N");
    press(field, { key: "Escape", code: "Escape" });
    expect(field.value).toBe("Ctrl+Alt+K");
    expect(f.status()).toBe("已取消快捷键录入");
    // Recording Ctrl+N opens no window.
    expect(f.sent("new_browser")).toEqual([]);
  });

  it("shows the refusals as errors and puts the remembered shortcut back after a failed save", async () => {
    const f = await start_view("settings", { set_global_shortcut: new Error("Ctrl+Alt+Tab 注册失败：已被占用") }, { userAgent: "Mozilla/5.0 (Macintosh)" });
    const field = f.$<HTMLInputElement>("#shortcut-input");
    const message = f.$("#form-message");
    press(field, { key: "Tab", code: "Tab" });
    expect([f.status(), message.dataset.kind]).toEqual(["快捷键至少需要一个修饰键", "error"]);
    press(field, { key: "/", code: "Slash", ctrlKey: true });
    expect([f.status(), message.dataset.kind]).toEqual(["不支持按键：/", "error"]);
    press(field, { key: "b", code: "KeyB", metaKey: true, altKey: true });
    expect(field.value).toBe("Command+Option+B");
    f.$("#save-shortcut-button").click();
    await settle();
    expect(f.status()).toBe("快捷键保存失败：Ctrl+Alt+Tab 注册失败：已被占用");
    expect(field.value).toBe("Ctrl+Alt+B");
  });

  it("clears site data only after the confirmation", async () => {
    const f = await start_view("settings", { clear_site_data: null });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    f.$("#clear-site-data-button").click();
    await settle();
    expect(confirm).toHaveBeenCalledWith("将退出应用内网站登录，确定清除站点数据吗？");
    expect(f.sent("clear_site_data")).toEqual([]);
    confirm.mockReturnValue(true);
    f.$("#clear-site-data-button").click();
    await settle();
    expect(f.status()).toBe("站点数据已清除");
    f.replies.set("clear_site_data", new Error("WebView 不可用"));
    f.$("#clear-site-data-button").click();
    await settle();
    expect(f.status()).toBe("清除失败：WebView 不可用");
  });
});

describe("the update check", () => {
  const offered = { configured: true, available: true, currentVersion: "0.1.7", version: "0.2.0", notes: null, message: "发现新版本；下载前会再次向你确认" };

  it("with updates not configured shows the message and the running version and asks nothing", async () => {
    const f = await start_view("settings", {
      check_for_updates: { configured: false, available: false, currentVersion: "0.1.7", version: null, notes: null, message: "当前开发版本尚未配置正式更新源" },
    });
    const confirm = vi.spyOn(window, "confirm");
    f.$("#check-updates-button").click();
    expect(f.status()).toBe("正在检查签名更新…");
    expect(f.$<HTMLButtonElement>("#check-updates-button").disabled).toBe(true);
    await settle();
    expect(f.status()).toBe("当前开发版本尚未配置正式更新源（当前 0.1.7）");
    expect(confirm).not.toHaveBeenCalled();
    expect(f.$<HTMLButtonElement>("#check-updates-button").disabled).toBe(false);
  });

  it("asks before installing an offered version and reports a failed install", async () => {
    const f = await start_view("settings", { check_for_updates: offered, install_update: new Error("签名更新下载或安装失败：签名无效") });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    f.$("#check-updates-button").click();
    await settle();
    expect(confirm).toHaveBeenCalledWith("发现版本 0.2.0。是否下载已签名更新并安装？应用会自动重启。");
    expect(f.status()).toBe("发现新版本；下载前会再次向你确认（0.1.7 → 0.2.0）");
    expect(f.sent("install_update")).toEqual([]);
    confirm.mockReturnValue(true);
    f.$("#check-updates-button").click();
    await settle();
    expect(f.sent("install_update")).toEqual([{}]);
    expect(f.status()).toBe("检查更新失败：签名更新下载或安装失败：签名无效");
    expect(f.$<HTMLButtonElement>("#check-updates-button").disabled).toBe(false);
  });

  it("reports a failed check", async () => {
    const f = await start_view("settings", { check_for_updates: new Error("检查更新失败：连接超时") });
    f.$("#check-updates-button").click();
    await settle();
    expect(f.status()).toBe("检查更新失败：检查更新失败：连接超时");
  });
});

describe("the settings window's keyboard", () => {
  it("opens a window with Ctrl+N without refreshing a window list", async () => {
    const f = await start_view("settings", { new_browser: { browserId: 5, url: "https://start.example/" } });
    press(document.body, { key: "n", ctrlKey: true });
    await settle();
    expect(f.sent("new_browser")).toEqual([{ url: null }]);
    expect(f.status()).toBe("已创建浏览窗口 #5。");
    expect(f.sent("list_browser_windows")).toEqual([]);
  });
});
