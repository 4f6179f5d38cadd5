import { describe, expect, it } from "vitest";
import { SliderSender } from "../src/views/toolbar_slider";
import { ExpandedState, PointerPress, type InteractionSource } from "../src/views/toolbar_interaction";
import { LEAVE_HIDE_HINT_KEY, leave_hide_hint_due } from "../src/views/toolbar_hint";
import { navigation_detail_for, title_block } from "../src/views/toolbar_navigation";

function deferred() {
  let resolve!: (value: unknown) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<unknown>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

function slider() {
  const sent: Array<{ value: number; reply: ReturnType<typeof deferred> }> = [];
  const shown: number[] = [];
  const failures: unknown[] = [];
  const sender = new SliderSender({
    initial: 1,
    send: (value) => {
      const reply = deferred();
      sent.push({ value, reply });
      return reply.promise;
    },
    show: (value) => void shown.push(value),
    failed: (error) => void failures.push(error),
  });
  return { sender, sent, shown, failures };
}

describe("SliderSender", () => {
  it("keeps one request in flight and sends only the newest value next", async () => {
    const { sender, sent, shown } = slider();
    for (const value of [0.95, 0.9, 0.85, 0.5, 0.1]) sender.input(value);
    expect(sent.map((s) => s.value)).toEqual([0.95]);
    sent[0]!.reply.resolve(0.95);
    await tick();
    // 0.95 is confirmed but not shown: a newer value was already waiting.
    expect(shown).toEqual([]);
    expect(sent.map((s) => s.value)).toEqual([0.95, 0.1]);
    sent[1]!.reply.resolve(0.1);
    await tick();
    expect(shown).toEqual([0.1]);
    expect(sender.confirmed).toBe(0.1);
    sender.input(0.3);
    expect(sent.map((s) => s.value)).toEqual([0.95, 0.1, 0.3]);
  });

  it("shows what the native side applied, and the last confirmed value after a refusal", async () => {
    const { sender, sent, shown, failures } = slider();
    sender.input(0.35);
    sent[0]!.reply.resolve(0.4);
    await tick();
    expect(shown).toEqual([0.4]);
    sender.input(0.2);
    sent[1]!.reply.reject(new Error("透明度必须按 0.05 步进"));
    await tick();
    expect(shown).toEqual([0.4, 0.4]);
    expect(failures).toEqual([new Error("透明度必须按 0.05 步进")]);
  });

  it("does not roll back over a newer value when a request fails, and reports the failure anyway", async () => {
    const { sender, sent, shown, failures } = slider();
    sender.input(0.5);
    sender.input(0.6);
    sent[0]!.reply.reject("窗口状态不可用");
    await tick();
    expect(shown).toEqual([]);
    expect(failures).toEqual(["窗口状态不可用"]);
    sent[1]!.reply.resolve(0.6);
    await tick();
    expect(shown).toEqual([0.6]);
  });

  it("takes the saved value only while the user has not moved the slider", async () => {
    const untouched = slider();
    expect(untouched.sender.adopt_saved(0.45)).toBe(true);
    expect(untouched.shown).toEqual([0.45]);
    expect(untouched.sender.confirmed).toBe(0.45);

    const moved = slider();
    moved.sender.input(0.7);
    expect(moved.sender.adopt_saved(0.45)).toBe(false);
    moved.sent[0]!.reply.resolve(0.7);
    await tick();
    expect(moved.sender.adopt_saved(0.45)).toBe(false);
    expect(moved.shown).toEqual([0.7]);
  });
});

describe("ExpandedState", () => {
  function expanded() {
    const sent: boolean[] = [];
    const replies: Array<ReturnType<typeof deferred>> = [];
    const failures: unknown[] = [];
    const state = new ExpandedState(
      (value) => {
        sent.push(value);
        const reply = deferred();
        replies.push(reply);
        return reply.promise;
      },
      (error) => void failures.push(error),
    );
    return { state, sent, replies, failures };
  }

  it("sends each change once, in order, each after the previous one settled", async () => {
    const { state, sent, replies, failures } = expanded();
    state.hover("pin", true);
    state.hover("pin", false);
    state.hover("close", true);
    state.hover("pin", true);
    state.hover("close", false);
    await tick();
    // Pin, then close and pin together: true; both gone: false; the
    // second true waits for the first reply.
    expect(sent).toEqual([true]);
    replies[0]!.reject("浏览窗口已关闭");
    await tick();
    expect(sent).toEqual([true, false]);
    expect(failures).toEqual(["浏览窗口已关闭"]);
    replies[1]!.resolve(false);
    await tick();
    expect(sent).toEqual([true, false, true]);
    replies[2]!.resolve(true);
    state.clear_hover();
    await tick();
    expect(sent).toEqual([true, false, true, false]);
  });

  it("stays expanded while the menu is open whatever the hover does", async () => {
    const { state, sent, replies } = expanded();
    state.menu(true);
    state.hover("more", true);
    state.hover("more", false);
    await tick();
    replies[0]!.resolve(true);
    await tick();
    expect(sent).toEqual([true]);
    state.menu(false);
    await tick();
    expect(sent).toEqual([true, false]);
  });
});

describe("PointerPress", () => {
  it("reports every press and one release for a held press only", () => {
    const reports: Array<[InteractionSource, boolean]> = [];
    const pointer = new PointerPress((source, active) => void reports.push([source, active]));
    pointer.release();
    pointer.press();
    pointer.release();
    pointer.release();
    expect(reports).toEqual([
      ["pointer", true],
      ["pointer", false],
    ]);
  });
});

describe("leave_hide_hint_due", () => {
  it("is due once per storage, and every time without a usable storage", () => {
    const values = new Map<string, string>();
    const storage = () => ({
      getItem: (key: string) => values.get(key) ?? null,
      setItem: (key: string, value: string) => void values.set(key, value),
    });
    expect(leave_hide_hint_due(storage)).toBe(true);
    expect(values.get(LEAVE_HIDE_HINT_KEY)).toBe("true");
    expect(leave_hide_hint_due(storage)).toBe(false);
    values.set(LEAVE_HIDE_HINT_KEY, "1");
    expect(leave_hide_hint_due(storage)).toBe(true);

    const throwing = () => {
      throw new DOMException("denied", "SecurityError");
    };
    const full = () => ({ getItem: () => null, setItem: throwing });
    for (const unusable of [() => null, throwing, full]) {
      expect(leave_hide_hint_due(unusable)).toBe(true);
      expect(leave_hide_hint_due(unusable)).toBe(true);
    }
  });
});

describe("navigation_detail_for", () => {
  const good = { browserId: 7, state: "timeout", url: "https://a.test/", title: "", bestEffort: true };
  it.each<[string, unknown]>([
    ["another browser", { ...good, browserId: 8 }],
    ["an unknown state", { ...good, state: "loading" }],
    ["a string id", { ...good, browserId: "7" }],
    ["a missing title", { browserId: 7, state: "title", url: "", bestEffort: false }],
    ["a non-boolean flag", { ...good, bestEffort: 1 }],
    ["null", null],
    ["a text", "started"],
  ])("ignores %s", (_, detail) => {
    expect(navigation_detail_for(detail, 7)).toBeNull();
  });

  it("accepts the exact shape for this browser", () => {
    expect(navigation_detail_for(good, 7)).toEqual(good);
  });
});

describe("title_block", () => {
  it.each<[string, string, { letter: string; title: string; host: string }]>([
    ["https://example.com/a", "示例", { letter: "E", title: "示例", host: "example.com" }],
    ["https://example.com/a", "", { letter: "E", title: "example.com", host: "example.com" }],
    ["not an address", "", { letter: "N", title: "not an address", host: "not an address" }],
    ["", "", { letter: "网", title: "Wispane", host: "正在连接…" }],
    ["https://例子.测试/", "", { letter: "X", title: "xn--fsqu00a.xn--0zwm56d", host: "xn--fsqu00a.xn--0zwm56d" }],
  ])("%j %j", (address, title, block) => {
    expect(title_block(address, title)).toEqual(block);
  });
});
