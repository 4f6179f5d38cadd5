// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { CLIPBOARD_FAILURE_TEXT, copy_text, type ClipboardHost } from "../src/shell/clipboard";

let button: HTMLButtonElement;

beforeEach(() => {
  document.body.innerHTML = `<button id="copy">复制网址</button>`;
  button = document.querySelector("#copy")!;
  button.focus();
});

/** Stands in for the document's copy command, recording what was selected when it ran. */
function copy_command(outcome: boolean | "throw") {
  const seen: Array<{ selected: string; focused: string; hidden: boolean }> = [];
  const command = vi.fn(() => {
    const area = document.activeElement as HTMLTextAreaElement;
    seen.push({
      selected: area.value.slice(area.selectionStart, area.selectionEnd),
      focused: area.tagName,
      hidden: area.getAttribute("aria-hidden") === "true" && area.readOnly && area.style.left === "-10000px",
    });
    if (outcome === "throw") throw new Error("not allowed");
    return outcome;
  });
  Object.defineProperty(document, "execCommand", { value: command, configurable: true });
  return { command, seen };
}

function host(writer: ((text: string) => Promise<void>) | null): ClipboardHost {
  return { document, navigator: writer === null ? null : ({ clipboard: { writeText: writer } } as never) };
}

describe("copy_text", () => {
  it("uses the clipboard writer when it accepts", async () => {
    const { command } = copy_command(true);
    const writer = vi.fn(async () => {});
    await copy_text("https://example.com/", host(writer));
    expect(writer).toHaveBeenCalledWith("https://example.com/");
    expect(command).not.toHaveBeenCalled();
  });

  it.each([
    ["refuses", vi.fn(async () => Promise.reject(new DOMException("denied", "NotAllowedError")))],
    ["is missing", null],
  ])("falls back to the copy command when the writer %s, and gives the focus back", async (_case, writer) => {
    const { command, seen } = copy_command(true);
    await copy_text("https://example.com/a b", host(writer));
    expect(command).toHaveBeenCalledWith("copy");
    expect(seen).toEqual([{ selected: "https://example.com/a b", focused: "TEXTAREA", hidden: true }]);
    expect(document.activeElement).toBe(button);
    expect(document.querySelector("textarea")).toBeNull();
  });

  it.each([false, "throw" as const])("fails with the clipboard text when the copy command gives %s", async (outcome) => {
    copy_command(outcome);
    await expect(copy_text("x", host(null))).rejects.toThrow(CLIPBOARD_FAILURE_TEXT);
    expect(CLIPBOARD_FAILURE_TEXT).toBe("无法写入剪贴板，请检查系统剪贴板权限后重试。");
    expect(document.activeElement).toBe(button);
    expect(document.querySelector("textarea")).toBeNull();
  });
});
