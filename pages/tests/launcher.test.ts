// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { press, settle, start_view, DEFAULT_SETTINGS, type Fixture } from "./view_fixture";
import { runtime_status_of } from "../src/views/launcher";
import { forget_failed_icons } from "../src/shell/favicon_badge";

async function submit(f: Fixture, text: string): Promise<void> {
  f.$<HTMLInputElement>("#address-input").value = text;
  f.$<HTMLFormElement>("#open-form").dispatchEvent(new Event("submit", { cancelable: true }));
  await settle();
}

const windows = [
  { browserId: 1, title: "例子", url: "https://example.com/a", visible: true, alwaysOnTop: true, hideMode: "none" },
  { browserId: 4, title: "", url: "not a url", visible: false, alwaysOnTop: false, hideMode: "leave" },
];

describe("the launcher's address submit", () => {
  it.each<[string, string, string, Record<string, unknown>, string]>([
    ["mailto:me@example.com", "bing", "open_external_url", { url: "mailto:me@example.com" }, "已使用系统默认应用打开 mailto: 链接。"],
    ["Example.COM:8080", "bing", "open_browser", { url: "https://example.com:8080/" }, "已创建浏览窗口 #7。"],
    ["猫 咖啡", "google", "open_browser", { url: "https://www.google.com/search?q=%E7%8C%AB%20%E5%92%96%E5%95%A1" }, "已创建浏览窗口 #7。"],
  ])("%s with %s calls %s", async (text, engine, command, args, status) => {
    const f = await start_view("launcher", {
      get_app_settings: { ...DEFAULT_SETTINGS, searchEngine: engine },
      open_browser: (a: Record<string, unknown>) => ({ browserId: 7, url: a.url }),
      open_external_url: (a: Record<string, unknown>) => a.url,
    });
    const listed = f.sent("list_browser_windows").length;
    await submit(f, text);
    expect(f.calls.filter(([name]) => name === "open_browser" || name === "open_external_url")).toEqual([[command, args]]);
    expect(f.status()).toBe(status);
    expect(f.$<HTMLButtonElement>("#open-submit").disabled).toBe(false);
    // Only a new window refreshes the list; its address goes into the field.
    expect(f.sent("list_browser_windows").length - listed).toBe(command === "open_browser" ? 1 : 0);
    if (command === "open_browser") expect(f.$<HTMLInputElement>("#address-input").value).toBe(args.url);
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["javascript:alert(1)", {}, "出于安全原因，不允许使用 javascript: 协议。"],
    ["   ", {}, "请输入网址或搜索内容。"],
    ["example.com", { get_app_settings: new Error("应用数据不可用") }, "读取搜索设置失败：应用数据不可用"],
    ["example.com", { open_browser: new Error("浏览窗口数量已达上限") }, "打开失败：浏览窗口数量已达上限"],
    ["tel:123", { open_external_url: new Error("只允许 mailto、tel 或 sms 外部协议") }, "打开失败：只允许 mailto、tel 或 sms 外部协议"],
  ])("%s reports %s", async (text, replies, status) => {
    const f = await start_view("launcher", replies);
    await submit(f, text);
    expect(f.status()).toBe(status);
    expect(f.$<HTMLButtonElement>("#open-submit").disabled).toBe(false);
    if (!status.startsWith("打开失败")) expect(f.sent("open_browser")).toEqual([]);
  });
});

describe("the launcher's window list", () => {
  it("draws one row per window with its state and actions", async () => {
    const f = await start_view("launcher", { list_browser_windows: windows });
    expect(f.$("#window-count-label").textContent).toBe("2 个窗口 · 1 个正在显示");
    expect(f.$("#window-empty").hidden).toBe(true);
    const rows = f.$$("#window-list .window-row");
    expect(
      rows.map((row) => ({
        visible: row.dataset.visible,
        letter: row.querySelector(".favicon-letter")?.textContent,
        icon: row.querySelector<HTMLImageElement>(".favicon-image")?.getAttribute("src") ?? null,
        title: row.querySelector(".window-title")?.textContent,
        host: row.querySelector(".window-host")?.textContent,
        state: row.querySelector(".window-state")?.textContent,
        onTop: row.querySelector<HTMLElement>(".window-state")?.dataset.alwaysOnTop,
        actions: Array.from(row.querySelectorAll("button"), (b) => [b.getAttribute("aria-label"), b.dataset.tooltip, b.title]),
      })),
    ).toEqual([
      {
        visible: "true",
        letter: "E",
        icon: "https://example.com/favicon.ico",
        title: "例子",
        host: "example.com",
        state: "正在显示 · 已置顶",
        onTop: "true",
        actions: [["聚焦窗口", "聚焦窗口", ""], ["隐藏窗口", "隐藏窗口", ""], ["关闭窗口", "关闭窗口", ""]],
      },
      {
        visible: "false",
        letter: "N",
        icon: null,
        title: "not a url",
        host: "not a url",
        state: "已隐藏 · 未置顶",
        onTop: "false",
        actions: [["显示窗口", "显示窗口", ""], ["关闭窗口", "关闭窗口", ""]],
      },
    ]);
  });

  it("refreshes rows in place: a row keeps its icon while its address stays, and a failed icon is not asked for again", async () => {
    forget_failed_icons();
    let listed = windows;
    const f = await start_view("launcher", { list_browser_windows: () => listed });
    const row = f.$(`#window-list [data-browser-id="1"]`);
    const image = row.querySelector<HTMLImageElement>(".favicon-image")!;
    listed = [{ ...windows[0]!, title: "新标题", visible: false }, windows[1]!];
    f.timer();
    await settle();
    expect(f.$(`#window-list [data-browser-id="1"]`)).toBe(row);
    expect(row.querySelector(".favicon-image")).toBe(image);
    expect(row.querySelector(".window-title")!.textContent).toBe("新标题");
    expect(Array.from(row.querySelectorAll("button"), (b) => b.getAttribute("aria-label"))).toEqual(["显示窗口", "关闭窗口"]);
    // The icon fails; a new address loads its own, and coming back asks nothing.
    image.dispatchEvent(new Event("error"));
    expect(row.querySelector(".favicon-image")).toBeNull();
    listed = [{ ...windows[0]!, url: "https://other.example/" }];
    f.timer();
    await settle();
    expect(row.querySelector<HTMLImageElement>(".favicon-image")!.getAttribute("src")).toBe("https://other.example/favicon.ico");
    expect(f.$$("#window-list .window-row")).toHaveLength(1);
    listed = [windows[0]!, { ...windows[0]!, browserId: 2 }];
    f.timer();
    await settle();
    expect(f.$$("#window-list .window-row").map((r) => [r.dataset.browserId, r.querySelector(".favicon-image")])).toEqual([
      ["1", null],
      ["2", null],
    ]);
  });

  it("writes nothing to the page when a refresh finds the same list, and only what changed when it does not", async () => {
    let listed = windows;
    const f = await start_view("launcher", { list_browser_windows: () => listed });
    const records: MutationRecord[] = [];
    const observer = new MutationObserver((seen) => records.push(...seen));
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    f.timer();
    await settle();
    expect(records).toEqual([]);
    listed = [windows[0]!, { ...windows[1]!, visible: true }];
    f.timer();
    await settle();
    const changed = records.map((r) => (r.target instanceof Element ? r.target : r.target.parentElement));
    expect(changed.length).toBeGreaterThan(0);
    const second = f.$(`#window-list [data-browser-id="4"]`);
    expect(changed.every((target) => second.contains(target) || target === f.$("#window-count-label"))).toBe(true);
    expect(f.$("#window-count-label").textContent).toBe("2 个窗口 · 2 个正在显示");
    observer.disconnect();
  });

  it("shows the empty state, and the failure in the count line and the status", async () => {
    const f = await start_view("launcher");
    expect(f.$("#window-count-label").textContent).toBe("暂无窗口");
    expect(f.$("#window-empty").hidden).toBe(false);
    f.replies.set("list_browser_windows", new Error("找不到窗口状态"));
    f.timer();
    await settle();
    expect(f.$("#window-count-label").textContent).toBe("读取失败：找不到窗口状态");
    expect(f.status()).toBe("窗口列表读取失败：找不到窗口状态");
  });

  it("keeps one listing in flight, and the timer skips while the page is hidden", async () => {
    let answer!: (value: unknown) => void;
    const f = await start_view("launcher");
    f.replies.set("list_browser_windows", () => new Promise((resolve) => (answer = resolve)));
    const before = f.sent("list_browser_windows").length;
    f.timer();
    f.$("#show-all-windows-button").click();
    f.replies.set("show_all_browser_windows", null);
    await settle();
    f.timer();
    expect(f.sent("list_browser_windows").length - before).toBe(1);
    answer([]);
    await settle();
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    f.timer();
    await settle();
    expect(f.sent("list_browser_windows").length - before).toBe(1);
  });

  it.each<[string, string, string, string]>([
    ["#hide-all-windows-button", "hide_all_browser_windows", "已隐藏全部窗口", "隐藏全部窗口失败：x"],
    ["#new-window-dashboard-button", "new_browser", "已新建浏览窗口", "新建浏览窗口失败：x"],
    ["#window-list .window-row [aria-label='隐藏窗口']", "hide_browser_window", "窗口已隐藏", "窗口已隐藏失败：x"],
    ["#window-list .window-row [aria-label='关闭窗口']", "close_browser_window", "窗口已关闭", "窗口已关闭失败：x"],
  ])("%s: success text and refresh, or the failure rule", async (selector, command, success, failure) => {
    const f = await start_view("launcher", { list_browser_windows: windows, [command]: null });
    const before = f.sent("list_browser_windows").length;
    f.$(selector).click();
    await settle();
    expect(f.status()).toBe(success);
    expect(f.sent("list_browser_windows").length - before).toBe(1);
    expect(f.sent(command)[0]).toEqual(
      command === "new_browser" ? { url: null } : command.endsWith("_browser_window") ? { browserId: 1 } : {},
    );
    f.replies.set(command, new Error("x"));
    f.$(selector).click();
    await settle();
    expect(f.status()).toBe(failure);
    expect(f.sent("list_browser_windows").length - before).toBe(1);
  });

  it("asks before closing all and sends nothing when cancelled", async () => {
    const f = await start_view("launcher", { list_browser_windows: windows, close_all_browser_windows: null });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    f.$("#close-all-windows-button").click();
    await settle();
    expect(confirm).toHaveBeenCalledWith("确定关闭全部悬浮网页窗口吗？");
    expect(f.sent("close_all_browser_windows")).toEqual([]);
    confirm.mockReturnValue(true);
    f.$("#close-all-windows-button").click();
    await settle();
    expect(f.status()).toBe("已关闭全部窗口");
  });
});

describe("the launcher's keyboard", () => {
  it("opens a window with Ctrl+N and focuses the field with Command+K; repeats are ignored", async () => {
    const f = await start_view("launcher", { new_browser: { browserId: 12, url: "https://start.example/" } });
    press(document.body, { key: "N", ctrlKey: true, repeat: true });
    await settle();
    expect(f.sent("new_browser")).toEqual([]);
    const event = press(document.body, { key: "N", ctrlKey: true });
    expect(event.defaultPrevented).toBe(true);
    await settle();
    expect(f.sent("new_browser")).toEqual([{ url: null }]);
    expect(f.status()).toBe("已创建浏览窗口 #12。");
    press(document.body, { key: "k", metaKey: true });
    expect(document.activeElement).toBe(f.$("#address-input"));
    f.replies.set("new_browser", new Error("浏览窗口数量已达上限"));
    press(document.body, { key: "n", metaKey: true });
    await settle();
    expect(f.status()).toBe("新建窗口失败：浏览窗口数量已达上限");
  });

  it("reports a settings window that cannot be shown", async () => {
    const f = await start_view("launcher", { show_settings_window: new Error("设置窗口不可用") });
    f.$("#header-settings-button").click();
    await settle();
    expect(f.status()).toBe("打开设置失败：设置窗口不可用");
  });
});

describe("the launcher's history", () => {
  it("shows an untitled entry by its URL and opens it", async () => {
    const f = await start_view("launcher", {
      list_history: [
        { id: "h-1-2", url: "https://b.example/", title: "", visitedAt: 2 },
        { id: "h-1-1", url: "https://a.example/", title: "甲", visitedAt: 1 },
      ],
      open_browser: { browserId: 2, url: "https://b.example/" },
    });
    expect(f.$("#history-empty").hidden).toBe(true);
    const buttons = f.$$<HTMLButtonElement>("#history-list .history-open");
    expect(buttons.map((b) => [b.textContent, b.title])).toEqual([
      ["https://b.example/", "打开 https://b.example/"],
      ["甲", "打开 甲"],
    ]);
    expect(f.$$("#history-list .favicon-letter").map((l) => l.textContent)).toEqual(["B", "A"]);
    buttons[0]!.click();
    await settle();
    expect(f.sent("open_browser")).toEqual([{ url: "https://b.example/" }]);
    expect(f.status()).toBe("打开完成");
  });

  it("clears after the confirmation and reports a failed reload", async () => {
    const f = await start_view("launcher", { clear_history: null });
    vi.spyOn(window, "confirm").mockReturnValue(true);
    f.$("#clear-history-button").click();
    await settle();
    expect(f.status()).toBe("历史记录已清空");
    expect(f.$("#history-empty").hidden).toBe(false);
    f.replies.set("list_history", new Error("应用数据不可用"));
    f.$("#history-tab").click();
    await settle();
    expect(f.status()).toBe("本地数据读取失败：应用数据不可用");
    f.replies.set("clear_history", new Error("磁盘已满"));
    f.$("#clear-history-button").click();
    await settle();
    expect(f.status()).toBe("清空失败：磁盘已满");
  });
});

describe("the launcher's status card", () => {
  it.each<[Record<string, unknown>, string, boolean]>([
    [
      { appVersion: "0.1.7", platform: "linux", architecture: "x86_64", webviewHostReady: true, shortcutReady: true, shortcut: "Ctrl+Alt+B", shortcutError: null },
      "linux · x86_64 · v0.1.7 · 快捷键 Ctrl+Alt+B",
      true,
    ],
    [
      { appVersion: "0.1.7", platform: "linux", architecture: "x86_64", webviewHostReady: true, shortcutReady: false, shortcut: "Ctrl+Alt+B", shortcutError: "Ctrl+Alt+B 注册失败：已被占用" },
      "linux · x86_64 · v0.1.7 · 快捷键冲突：Ctrl+Alt+B 注册失败：已被占用",
      false,
    ],
    [
      { appVersion: "0.1.7", platform: "linux", architecture: "x86_64", webviewHostReady: true, shortcutReady: false, shortcut: "Ctrl+Alt+B", shortcutError: null },
      "linux · x86_64 · v0.1.7 · 快捷键冲突：Ctrl+Alt+B",
      false,
    ],
  ])("%j", (info, text, ready) => {
    expect(runtime_status_of(info)).toEqual({ text, ready });
  });

  it("shows the reply once, or the failure with a red dot", async () => {
    let f = await start_view("launcher");
    expect(f.$("#runtime-status").textContent).toBe("linux · x86_64 · v0.1.7 · 快捷键 Ctrl+Alt+B");
    expect(f.$("#status-dot").dataset.ready).toBe("true");
    f = await start_view("launcher", { get_runtime_info: new Error("远程网页无权调用本地命令") });
    expect(f.$("#runtime-status").textContent).toBe("检测失败：远程网页无权调用本地命令");
    expect(f.$("#status-dot").dataset.ready).toBe("false");
  });
});
