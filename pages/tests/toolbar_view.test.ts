// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { start_toolbar } from "../src/views/toolbar";
import { LEAVE_HIDE_HINT_KEY } from "../src/views/toolbar_hint";
import { NAVIGATION_STATE_EVENT, STOPPED_TEXT, TIMEOUT_BEST_EFFORT_TEXT } from "../src/views/toolbar_navigation";
import { native_reply } from "./native_replies";
import { FakeNative, load_page, refuse, settle, type Answer } from "./toolbar_fixture";

const SAVED_STATE = native_reply<{ opacity: number; zoom: number; alwaysOnTop: boolean; hideMode: string }>(
  "browser-window-state.json",
);

function start(answers: Record<string, Answer> = {}, hold: string[] = [], before_start: () => void = () => {}) {
  load_page("browser", 7);
  before_start();
  const native = new FakeNative({
    get_app_settings: { themePreference: "light", searchEngine: "google" },
    get_browser_window_state: SAVED_STATE,
    current_browser_url: "https://example.com/start",
    ...answers,
  });
  for (const name of hold) native.hold(name);
  const values = new Map<string, string>();
  const hint_storage = () => ({
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  });
  start_toolbar({ document, window, route: { view: "browser", browserId: 7 }, call: native.call }, { hint_storage });
  return { native, values };
}

const $ = <E extends HTMLElement = HTMLElement>(selector: string) => document.querySelector<E>(selector)!;
const $$ = (selector: string) => Array.from(document.querySelectorAll(selector));
const status = () => [$("#toolbar-status").textContent, $("#toolbar-status").dataset.error];
const click = (selector: string) => $(selector).click();
const navigation = (detail: unknown) => window.dispatchEvent(new CustomEvent(NAVIGATION_STATE_EVENT, { detail }));
const slide = (selector: string, value: number) => {
  const input = $<HTMLInputElement>(selector);
  input.value = String(value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
};
const press = (target: HTMLElement, button = 0) =>
  target.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button }));

describe("toolbar start", () => {
  it("reads theme, search engine, window state and address, and shows them", async () => {
    start();
    await settle();
    expect(document.documentElement.dataset.theme).toBe("light");
    expect($<HTMLInputElement>("#opacity-input").value).toBe("60");
    expect($("#opacity-output").textContent).toBe("60%");
    expect($<HTMLInputElement>("#zoom-input").value).toBe("130");
    expect($("#zoom-output").textContent).toBe("130%");
    const pin = $("#always-on-top-button");
    expect([pin.dataset.active, pin.getAttribute("aria-pressed"), pin.dataset.tooltip]).toEqual(["false", "false", "保持置顶"]);
    // One tooltip per control: those with a bubble carry no native title beside it.
    expect($$("#browser-toolbar [data-tooltip][title]")).toEqual([]);
    const eye = $("#hide-mode-button");
    expect([eye.dataset.active, eye.getAttribute("aria-label")]).toEqual(["true", "自动隐藏已开启，点击关闭"]);
    expect(eye.dataset.tooltip).toBe("自动隐藏已开启：鼠标离开立即隐藏；点击关闭（快捷键或托盘/菜单栏恢复）");
    expect($<HTMLInputElement>("#toolbar-address").value).toBe("https://example.com/start");
    expect([$("#toolbar-favicon").textContent, $("#toolbar-title").textContent, $("#toolbar-host").textContent]).toEqual([
      "E",
      "example.com",
      "example.com",
    ]);
    expect($("#back-button").dataset.tooltip).toBe("后退");
    expect($("#copy-url-button").textContent).toBe("复制网址");
    expect($("#copy-url-button svg.icon")).not.toBeNull();
    expect($("#more-menu").dataset.open).toBe("false");
    expect($("#more-menu").getAttribute("aria-hidden")).toBe("true");
  });

  it("keeps the user's slider and button choices over a late saved state", async () => {
    const { native } = start({ set_browser_opacity: (args) => args.opacity, set_browser_always_on_top: true }, [
      "get_browser_window_state",
    ]);
    slide("#opacity-input", 35);
    click("#always-on-top-button");
    await settle();
    native.held("get_browser_window_state")[0]!.resolve(SAVED_STATE);
    await settle();
    expect(native.named("set_browser_opacity")).toEqual([{ opacity: 0.35 }]);
    expect($<HTMLInputElement>("#opacity-input").value).toBe("35");
    expect($("#always-on-top-button").dataset.active).toBe("true");
    // Untouched controls still take the saved values.
    expect($<HTMLInputElement>("#zoom-input").value).toBe("130");
    expect($("#hide-mode-button").dataset.active).toBe("true");
  });

  it.each<[string, Answer]>([
    ["a malformed state", { ...SAVED_STATE, opacity: 0.05 }],
    ["an unknown hide mode", { ...SAVED_STATE, hideMode: "always" }],
    ["no object", "0.6"],
  ])("leaves the defaults for %s", async (_, reply) => {
    start({ get_browser_window_state: reply });
    await settle();
    expect(status()).toEqual(["窗口状态初始化失败：窗口状态格式无效", "true"]);
    expect($<HTMLInputElement>("#opacity-input").value).toBe("100");
    expect($("#always-on-top-button").dataset.active).toBe("true");
  });
});

describe("navigation state", () => {
  const detail = { browserId: 7, state: "started", url: "https://news.test/a", title: "", bestEffort: false };

  it("shows a best-effort timeout in the opened menu and hides it at the next start", async () => {
    const { native } = start();
    await settle();
    const focused = document.activeElement;
    navigation({ ...detail, state: "timeout", title: "新闻", bestEffort: true });
    expect($("#load-error-panel").hidden).toBe(false);
    expect($("#load-error-text").textContent).toBe(TIMEOUT_BEST_EFFORT_TEXT);
    expect($("#more-menu").dataset.open).toBe("true");
    expect($("#more-menu").dataset.loadError).toBe("true");
    expect(document.activeElement).toBe(focused);
    expect(status()).toEqual(["加载超时，打开更多工具可重试", "true"]);
    expect(document.title).toBe("新闻 — Wispane");
    expect(document.body.dataset.browserLoadState).toBe("timeout");
    expect($("#toolbar-title").textContent).toBe("新闻");
    await settle();
    expect(native.named("set_browser_interaction_active")).toContainEqual({ source: "menu", active: true });
    expect(native.named("set_browser_toolbar_expanded")).toEqual([{ expanded: true }]);

    navigation({ ...detail, state: "timeout" });
    expect($("#load-error-text").textContent).toBe("网页加载失败，请重试。");
    navigation(detail);
    expect($("#load-error-panel").hidden).toBe(true);
    expect($("#more-menu").dataset.loadError).toBe("false");
    expect(status()).toEqual(["正在加载…", "false"]);
    navigation({ ...detail, state: "finished" });
    expect(status()).toEqual(["加载完成", "false"]);
  });

  it("says that the page stopped, offers to retry it, and hides that once it loads again", async () => {
    const { native } = start();
    await settle();
    navigation({ ...detail, state: "stopped", title: "新闻" });
    expect($("#load-error-panel").hidden).toBe(false);
    expect($("#load-error-text").textContent).toBe(STOPPED_TEXT);
    expect($("#more-menu").dataset.open).toBe("true");
    expect(status()).toEqual(["网页已停止运行，打开更多工具可重试", "true"]);
    expect($("#toolbar-title").textContent).toBe("新闻");
    click("#load-error-retry-button");
    await settle();
    expect(native.named("reload_browser")).toHaveLength(1);
    navigation(detail);
    expect($("#load-error-panel").hidden).toBe(true);
  });

  it("keeps the state it was told over the address it read at start", async () => {
    const { native } = start({}, ["current_browser_url"]);
    await settle();
    navigation({ ...detail, state: "finished", title: "新闻" });
    native.held("current_browser_url")[0]!.resolve("https://example.com/start");
    await settle();
    expect($<HTMLInputElement>("#toolbar-address").value).toBe("https://news.test/a");
    expect($("#toolbar-title").textContent).toBe("新闻");
  });

  it("takes a state pushed before it started from the body's data", async () => {
    load_page("browser", 7);
    Object.assign(document.body.dataset, { browserLoadState: "stopped", browserUrl: "https://news.test/a", browserTitle: "新闻" });
    const native = new FakeNative({ current_browser_url: "https://news.test/a", get_browser_window_state: SAVED_STATE });
    start_toolbar({ document, window, route: { view: "browser", browserId: 7 }, call: native.call });
    await settle();
    expect($("#toolbar-title").textContent).toBe("新闻");
    expect($("#load-error-text").textContent).toBe(STOPPED_TEXT);
    expect($("#more-menu").dataset.open).toBe("true");
    expect(status()).toEqual(["网页已停止运行，打开更多工具可重试", "true"]);
  });

  it("ignores another browser's event and an unknown state", async () => {
    start();
    await settle();
    const before = [$<HTMLInputElement>("#toolbar-address").value, status(), document.title];
    navigation({ ...detail, browserId: 8 });
    navigation({ ...detail, state: "loading" });
    expect([$<HTMLInputElement>("#toolbar-address").value, status(), document.title]).toEqual(before);
    expect(document.body.dataset.browserLoadState).toBeUndefined();
  });

  it("shows the page's title whether its state came before it listened or before the address answer", async () => {
    const block = () => [$("#toolbar-title").textContent, $("#toolbar-host").textContent, document.title];
    const { native } = start({}, ["current_browser_url"], () => {
      Object.assign(document.body.dataset, { browserLoadState: "finished", browserUrl: detail.url, browserTitle: "新闻" });
    });
    expect(block()).toEqual(["新闻", "news.test", "新闻 — Wispane"]);
    native.held("current_browser_url")[0]!.resolve(detail.url);
    await settle();
    expect(block()).toEqual(["新闻", "news.test", "新闻 — Wispane"]);

    // The address read after going back is older than the state that came meanwhile.
    native.answer("go_back_browser", null);
    click("#back-button");
    await settle();
    navigation({ ...detail, state: "finished", url: "https://news.test/b", title: "另一篇" });
    native.held("current_browser_url")[1]!.resolve("https://news.test/a");
    await settle();
    expect(block()).toEqual(["另一篇", "news.test", "另一篇 — Wispane"]);
    expect($<HTMLInputElement>("#toolbar-address").value).toBe("https://news.test/b");
  });

  it("puts a failed action's text into the shown error panel", async () => {
    start({ reload_browser: refuse("浏览内容 WebView 已不可用"), copy_browser_url: refuse("浏览窗口已关闭或未注册") });
    await settle();
    navigation({ ...detail, state: "timeout" });
    click("#load-error-retry-button");
    await settle();
    expect($("#load-error-text").textContent).toBe("重试失败：浏览内容 WebView 已不可用");
    click("#load-error-copy-button");
    await settle();
    expect($("#load-error-text").textContent).toBe("复制网址失败：浏览窗口已关闭或未注册");
    expect(status()).toEqual(["复制网址失败：浏览窗口已关闭或未注册", "true"]);
  });
});

describe("address submit", () => {
  const submit = async (text: string) => {
    $<HTMLInputElement>("#toolbar-address").value = text;
    $<HTMLFormElement>("#toolbar-form").dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    await settle();
  };

  it("navigates addresses and searches with the engine read at submit, and opens external links", async () => {
    const { native } = start({
      navigate_browser: (args) => `${args.url}#loaded`,
      open_external_url: (args) => args.url,
    });
    await settle();
    await submit("Example.COM");
    expect(native.named("navigate_browser").at(-1)).toEqual({ url: "https://example.com/" });
    expect($<HTMLInputElement>("#toolbar-address").value).toBe("https://example.com/#loaded");

    native.answer("get_app_settings", { searchEngine: "duckduckgo" });
    await submit("天气 预报");
    expect(native.named("navigate_browser").at(-1)).toEqual({
      url: "https://duckduckgo.com/?q=%E5%A4%A9%E6%B0%94%20%E9%A2%84%E6%8A%A5",
    });

    await submit("mailto:a@b.test");
    expect(native.named("open_external_url")).toEqual([{ url: "mailto:a@b.test" }]);
    expect(status()).toEqual(["已使用系统默认应用打开 mailto: 链接", "false"]);
  });

  it.each<[string, string, Record<string, Answer>]>([
    ["javascript:alert(1)", "出于安全原因，不允许使用 javascript: 协议。", {}],
    ["   ", "请输入网址或搜索内容。", {}],
    ["example.com", "读取搜索设置失败：调用来源不是应用本地界面", { get_app_settings: refuse("调用来源不是应用本地界面") }],
    ["ftp.example.com", "地址跳转失败：只允许打开 HTTP 或 HTTPS 网页", { navigate_browser: refuse("只允许打开 HTTP 或 HTTPS 网页") }],
    ["tel:+100", "系统应用打开失败：Not supported (os error 95)", { open_external_url: refuse("Not supported (os error 95)") }],
  ])("%j reports %j", async (text, message, answers) => {
    const { native } = start(answers);
    await settle();
    await submit(text);
    expect(status()).toEqual([message, "true"]);
    if (!message.startsWith("地址跳转") && !message.startsWith("系统应用")) {
      expect(native.named("navigate_browser")).toEqual([]);
      expect(native.named("open_external_url")).toEqual([]);
    }
  });
});

describe("typing over a page that moves on", () => {
  const field = () => $<HTMLInputElement>("#toolbar-address");
  const state = (state: string, url: string, title = "") => navigation({ browserId: 7, state, url, title, bestEffort: false });
  const type = (text: string) => {
    field().focus();
    field().value = text;
    field().dispatchEvent(new Event("input", { bubbles: true }));
  };
  const typed = "https://example.com/plain.html?typed=1";

  it.each<[string, () => void, string, string]>([
    ["a ticking title", () => ["新闻 1", "新闻 2", "新闻 3"].forEach((t) => state("title", "https://news.test/a", t)), "新闻 3", "title"],
    ["a slow load that finishes", () => state("finished", "https://news.test/slow", "慢页"), "慢页", "finished"],
    ["a redirect", () => (state("started", "https://news.test/moved"), state("finished", "https://news.test/there", "到站")), "到站", "finished"],
  ])("%s keeps the typed text; the title block and load state follow; the typed address loads", async (_, events, title, load_state) => {
    const { native } = start({ navigate_browser: (args) => args.url });
    await settle();
    state("started", "https://news.test/a");
    type(typed);
    events();
    expect(field().value).toBe(typed);
    expect($("#toolbar-title").textContent).toBe(title);
    expect(document.body.dataset.browserLoadState).toBe(load_state);

    $<HTMLFormElement>("#toolbar-form").dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    await settle();
    expect(native.named("navigate_browser")).toEqual([{ url: typed }]);
    expect(field().value).toBe(typed);
    state("started", "https://example.com/plain.html?typed=2");
    expect(field().value).toBe("https://example.com/plain.html?typed=2");
  });

  it("puts the page's latest address back on Escape and when the focus leaves without a submit", async () => {
    start();
    await settle();
    for (const give_up of [
      () => field().dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })),
      () => field().blur(),
    ]) {
      state("finished", "https://news.test/a", "新闻");
      type("https://exam");
      state("started", "https://news.test/b");
      give_up();
      expect(field().value).toBe("https://news.test/b");
      state("title", "https://news.test/b", "另一篇");
      expect(field().value).toBe("https://news.test/b");
    }
  });

  it("keeps the typed text after a refused submit while the field has the focus", async () => {
    start({ navigate_browser: refuse("只允许打开 HTTP 或 HTTPS 网页") });
    await settle();
    type(typed);
    $<HTMLFormElement>("#toolbar-form").dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    await settle();
    state("title", "https://example.com/start", "起始页");
    expect(field().value).toBe(typed);
    expect(status()).toEqual(["地址跳转失败：只允许打开 HTTP 或 HTTPS 网页", "true"]);
  });
});

describe("pin and eye", () => {
  it("shows the leave hint once per profile, then the plain texts", async () => {
    const { native, values } = start({
      get_browser_window_state: { ...SAVED_STATE, hideMode: "none" },
      set_browser_hide_mode: (args) => args.hideMode,
    });
    await settle();
    const eye = $<HTMLButtonElement>("#hide-mode-button");
    const texts: unknown[] = [];
    for (let i = 0; i < 3; i += 1) {
      eye.click();
      await settle();
      texts.push(status()[0]);
    }
    expect(native.named("set_browser_hide_mode")).toEqual([{ hideMode: "leave" }, { hideMode: "none" }, { hideMode: "leave" }]);
    expect(texts).toEqual(["恢复需要使用全局快捷键或托盘菜单", "已关闭离开隐藏", "已启用离开隐藏"]);
    expect(values.get(LEAVE_HIDE_HINT_KEY)).toBe("true");
    expect(eye.dataset.active).toBe("true");
  });

  it("ignores clicks while waiting and keeps the shown state after a refusal", async () => {
    const { native } = start({ get_browser_window_state: { ...SAVED_STATE, alwaysOnTop: true } }, [
      "set_browser_always_on_top",
      "set_browser_hide_mode",
    ]);
    await settle();
    click("#always-on-top-button");
    click("#always-on-top-button");
    expect(native.named("set_browser_always_on_top")).toEqual([{ alwaysOnTop: false }]);
    expect($<HTMLButtonElement>("#always-on-top-button").disabled).toBe(true);
    native.held("set_browser_always_on_top")[0]!.reject("浏览窗口已不可用");
    await settle();
    expect($<HTMLButtonElement>("#always-on-top-button").disabled).toBe(false);
    expect($("#always-on-top-button").dataset.active).toBe("true");
    expect(status()).toEqual(["置顶切换失败：浏览窗口已不可用", "true"]);

    click("#hide-mode-button");
    native.held("set_browser_hide_mode")[0]!.reject("状态写入锁不可用");
    await settle();
    expect($("#hide-mode-button").dataset.active).toBe("true");
    expect(status()).toEqual(["隐藏模式切换失败：状态写入锁不可用", "true"]);
  });
});

describe("sliders", () => {
  it("restores the confirmed opacity after a refusal and puts the failure into the slider's bubble", async () => {
    start({ set_browser_opacity: refuse("透明度必须在 0.1 到 1.0 之间") });
    await settle();
    slide("#opacity-input", 20);
    expect($("#opacity-output").textContent).toBe("20%");
    await settle();
    expect($<HTMLInputElement>("#opacity-input").value).toBe("60");
    expect($("#opacity-output").textContent).toBe("60%");
    expect($("#toolbar-opacity-control").dataset.tooltip).toBe("透明度调整失败：透明度必须在 0.1 到 1.0 之间");
    expect($("#opacity-input").getAttribute("aria-description")).toBe("透明度调整失败：透明度必须在 0.1 到 1.0 之间");
    expect(status()).toEqual(["透明度调整失败：透明度必须在 0.1 到 1.0 之间", "true"]);
  });

  it("sends zoom as a factor and reports its failure", async () => {
    const { native } = start({ set_browser_zoom: refuse("网页缩放必须在 0.5 到 2.0 之间") });
    await settle();
    slide("#zoom-input", 200);
    await settle();
    expect(native.named("set_browser_zoom")).toEqual([{ zoom: 2 }]);
    expect($<HTMLInputElement>("#zoom-input").value).toBe("130");
    expect(status()).toEqual(["缩放失败：网页缩放必须在 0.5 到 2.0 之间", "true"]);
  });
});

describe("menu and interaction reports", () => {
  let native: FakeNative;
  beforeEach(async () => {
    native = start().native;
    await settle();
    native.calls.length = 0;
  });
  const reports = () => native.named("set_browser_interaction_active");

  it("opens by the more button with the focus on the back button and closes by Escape or outside clicks", async () => {
    click("#more-button");
    expect($("#more-menu").dataset.open).toBe("true");
    expect($("#more-button").getAttribute("aria-expanded")).toBe("true");
    expect(document.activeElement).toBe($("#back-button"));
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    expect($("#more-menu").dataset.open).toBe("false");
    expect(document.activeElement).toBe($("#more-button"));
    click("#more-button");
    click("#zoom-input");
    expect($("#more-menu").dataset.open).toBe("true");
    document.body.click();
    expect($("#more-menu").dataset.open).toBe("false");
    await settle();
    expect(reports().filter((r) => r.source === "menu")).toEqual([
      { source: "menu", active: true },
      { source: "menu", active: false },
      { source: "menu", active: true },
      { source: "menu", active: false },
    ]);
    expect(native.named("set_browser_toolbar_expanded")).toEqual([
      { expanded: true },
      { expanded: false },
      { expanded: true },
      { expanded: false },
    ]);
  });

  it("reports focus false only when the focus has left the strip", async () => {
    $("#more-button").focus();
    $("#close-window-button").focus();
    await settle();
    expect(reports().filter((r) => r.source === "focus" && !r.active)).toEqual([]);
    $("#close-window-button").blur();
    await settle();
    expect(reports().filter((r) => r.source === "focus")).toEqual([
      { source: "focus", active: true },
      { source: "focus", active: true },
      { source: "focus", active: false },
    ]);
  });

  it("ends the focus report when a clicked button waits for its answer", async () => {
    native.hold("set_browser_hide_mode");
    const eye = $<HTMLButtonElement>("#hide-mode-button");
    eye.focus();
    eye.click();
    await settle();
    expect(document.activeElement).not.toBe(eye);
    native.held("set_browser_hide_mode")[0]!.resolve("leave");
    await settle();
    expect(eye.disabled).toBe(false);
    expect(reports().filter((r) => r.source === "focus")).toEqual([
      { source: "focus", active: true },
      { source: "focus", active: false },
    ]);
  });

  it("counts presses on the strip but not primary presses on the drag or resize handles", async () => {
    press($("#more-button"));
    window.dispatchEvent(new PointerEvent("pointerup"));
    window.dispatchEvent(new PointerEvent("pointercancel"));
    press($("#window-drag-handle"));
    press($("#window-drag-handle"), 2);
    press($("#resize-north-east"));
    press($("#resize-north"), 1);
    await settle();
    expect(reports()).toEqual([
      { source: "pointer", active: true },
      { source: "pointer", active: false },
      { source: "pointer", active: true },
      { source: "pointer", active: true },
    ]);
    expect(native.named("start_browser_drag")).toEqual([{}]);
    expect(native.named("start_browser_resize")).toEqual([{ direction: "north-east" }]);
  });

  it("ends everything when the web view loses focus", async () => {
    click("#more-button");
    press($("#opacity-input"));
    $("#always-on-top-button").dispatchEvent(new PointerEvent("pointerenter"));
    await settle();
    native.calls.length = 0;
    window.dispatchEvent(new Event("blur"));
    await settle();
    expect($("#more-menu").dataset.open).toBe("false");
    expect(reports()).toEqual(
      expect.arrayContaining([
        { source: "focus", active: false },
        { source: "pointer", active: false },
        { source: "menu", active: false },
      ]),
    );
    expect(native.named("set_browser_toolbar_expanded")).toEqual([{ expanded: false }]);
  });

  it("reports a refused interaction and drag", async () => {
    native.answer("set_browser_interaction_active", refuse("交互抑制来源无效"));
    press($("#more-button"));
    await settle();
    expect(status()).toEqual(["交互保护失败：交互抑制来源无效", "true"]);
    native.answer("start_browser_drag", refuse("浏览窗口已不可用"));
    press($("#window-drag-handle"));
    await settle();
    expect(status()).toEqual(["窗口移动失败：浏览窗口已不可用", "true"]);
  });

  it("opens a new window on Ctrl+N, once per press", async () => {
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "N", ctrlKey: true, bubbles: true }));
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "n", ctrlKey: true, repeat: true, bubbles: true }));
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "n", bubbles: true }));
    await settle();
    expect(native.named("new_browser")).toEqual([{ url: null }]);
    expect(status()).toEqual(["新建窗口完成", "false"]);
  });

  it("reads the address again after going back", async () => {
    native.answer("go_back_browser", true);
    native.answer("current_browser_url", "https://example.com/previous");
    click("#back-button");
    await settle();
    expect(native.calls.map(([name]) => name)).toEqual(["go_back_browser", "current_browser_url"]);
    expect($<HTMLInputElement>("#toolbar-address").value).toBe("https://example.com/previous");
    expect(status()).toEqual(["后退完成", "false"]);
  });
});
