import { describe, expect, it } from "vitest";
import { record_shortcut, type KeyPress, type RecordResult } from "../src/views/settings_shortcut_recorder";

const none = { altKey: false, ctrlKey: false, metaKey: false, shiftKey: false };
const ctrl = { ...none, ctrlKey: true };

describe("record_shortcut", () => {
  it.each<[string, KeyPress, RecordResult]>([
    ["Escape cancels, with modifiers too", { key: "Escape", code: "Escape", ...ctrl }, { kind: "cancel" }],
    ["a modifier alone waits for a key", { key: "Control", code: "ControlLeft", ...ctrl }, { kind: "modifier-only" }],
    ["Alt held with Ctrl waits too", { key: "Alt", code: "AltLeft", ...ctrl, altKey: true }, { kind: "modifier-only" }],
    ["the Super key alone waits, as X11 reports it", { key: "Super", code: "MetaLeft", ...none }, { kind: "modifier-only" }],
    ["Ctrl+Alt+K", { key: "k", code: "KeyK", ...ctrl, altKey: true }, { kind: "recorded", shortcut: "Ctrl+Alt+K" }],
    ["a letter without modifier", { key: "a", code: "KeyA", ...none }, { kind: "no-modifier" }],
    ["Tab without modifier", { key: "Tab", code: "Tab", ...none }, { kind: "no-modifier" }],
    ["Shift with the A key", { key: "A", code: "KeyA", ...none, shiftKey: true }, { kind: "recorded", shortcut: "Shift+A" }],
    ["the code wins over the layout's symbol", { key: "ф", code: "KeyA", ...ctrl }, { kind: "recorded", shortcut: "Ctrl+A" }],
    ["Shift with a digit key types a symbol", { key: "!", code: "Digit1", ...none, shiftKey: true }, { kind: "recorded", shortcut: "Shift+1" }],
    ["Ctrl+F5", { key: "F5", code: "F5", ...ctrl }, { kind: "recorded", shortcut: "Ctrl+F5" }],
    ["F13 has no name", { key: "F13", code: "F13", ...ctrl }, { kind: "unsupported", key: "F13" }],
    ["Ctrl+Space from the code", { key: " ", code: "Space", ...ctrl }, { kind: "recorded", shortcut: "Ctrl+Space" }],
    ["a named key by its code", { key: "ArrowUp", code: "ArrowUp", ...ctrl }, { kind: "recorded", shortcut: "Ctrl+ArrowUp" }],
    ["the typed letter when the code is unknown", { key: "q", code: "", ...ctrl }, { kind: "recorded", shortcut: "Ctrl+Q" }],
    ["the typed named key when the code is unknown", { key: "PageDown", code: "", ...ctrl }, { kind: "recorded", shortcut: "Ctrl+PageDown" }],
    ["a punctuation key", { key: ";", code: "Semicolon", ...ctrl }, { kind: "unsupported", key: ";" }],
    ["a numpad digit by its typed key", { key: "1", code: "Numpad1", ...ctrl }, { kind: "recorded", shortcut: "Ctrl+1" }],
    [
      "every modifier, in the fixed order",
      { key: "b", code: "KeyB", altKey: true, ctrlKey: true, metaKey: true, shiftKey: true },
      { kind: "recorded", shortcut: "Command+Ctrl+Alt+Shift+B" },
    ],
  ])("%s", (_what, press, result) => {
    expect(record_shortcut(press, false)).toEqual(result);
  });

  it("writes Alt as Option on a Mac", () => {
    expect(record_shortcut({ key: "b", code: "KeyB", ...none, metaKey: true, altKey: true }, true)).toEqual({
      kind: "recorded",
      shortcut: "Command+Option+B",
    });
  });
});
