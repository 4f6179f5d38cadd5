// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { error_text, report_action, type StatusKind } from "../src/shell/status";
import { require_element } from "../src/shell/required";
import { BRIDGE_MISSING_TEXT, bridge_call } from "../src/shell/command";

describe("error_text", () => {
  it.each<[unknown, string]>([
    [new Error("浏览窗口不存在"), "浏览窗口不存在"],
    [new TypeError(""), ""],
    [{ message: "对象消息" }, "对象消息"],
    [{ message: 42 }, "[object Object]"],
    ["命令被拒绝", "命令被拒绝"],
    [404, "404"],
    [null, "null"],
    [undefined, "undefined"],
  ])("%j → %j", (error, text) => {
    expect(error_text(error)).toBe(text);
  });
});

describe("report_action", () => {
  it("reports label + 完成, or label + 失败： + the error text as an error", async () => {
    const statuses: Array<[string, StatusKind]> = [];
    const status = (text: string, kind: StatusKind) => void statuses.push([text, kind]);
    await expect(report_action(status, "刷新", async () => 1)).resolves.toBe(true);
    await expect(
      report_action(status, "重试", async () => {
        throw "仅允许本地页面调用";
      }),
    ).resolves.toBe(false);
    expect(statuses).toEqual([
      ["刷新完成", "info"],
      ["重试失败：仅允许本地页面调用", "error"],
    ]);
  });
});

describe("require_element", () => {
  it("finds the element or stops with the missing selector", () => {
    document.body.innerHTML = `<nav id="browser-toolbar"></nav>`;
    expect(require_element(document, "#browser-toolbar").id).toBe("browser-toolbar");
    expect(() => require_element(document, "#more-menu")).toThrow("缺少必要界面元素：#more-menu");
  });
});

describe("bridge_call", () => {
  it("passes the command and an arguments object through, and fails without a bridge", async () => {
    const calls: unknown[] = [];
    const target = {
      __wispaneInvoke: async (command: string, args: unknown) => {
        calls.push([command, args]);
        if (command === "close_browser") throw "浏览窗口不存在";
        return { ok: 1 };
      },
    } as unknown as Window;
    const call = bridge_call(target);
    await expect(call("get_app_settings")).resolves.toEqual({ ok: 1 });
    await expect(call("set_browser_zoom", { zoom: 1.1 })).resolves.toEqual({ ok: 1 });
    await expect(call("close_browser")).rejects.toBe("浏览窗口不存在");
    expect(calls).toEqual([
      ["get_app_settings", {}],
      ["set_browser_zoom", { zoom: 1.1 }],
      ["close_browser", {}],
    ]);
    await expect(bridge_call({} as Window)("get_app_settings")).rejects.toThrow(BRIDGE_MISSING_TEXT);
  });
});
