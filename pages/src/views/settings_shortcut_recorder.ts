// The settings page's shortcut recorder: one key press in the read-only field
// becomes either a shortcut text in the form the native side parses
// ("Ctrl+Alt+B": modifiers, then one key, joined by "+") or a hint.

/** The parts of a key press the recorder reads. */
export interface KeyPress {
  key: string;
  code: string;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export type RecordResult =
  | { kind: "cancel" }
  | { kind: "modifier-only" }
  | { kind: "no-modifier" }
  | { kind: "unsupported"; key: string }
  | { kind: "recorded"; shortcut: string };

export const NAMED_KEYS: ReadonlySet<string> = new Set([
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "ArrowUp",
  "Backspace",
  "Delete",
  "End",
  "Enter",
  "Escape",
  "Home",
  "Insert",
  "PageDown",
  "PageUp",
  "Space",
  "Tab",
]);

export const MODIFIER_KEYS: ReadonlySet<string> = new Set(["Alt", "Control", "Meta", "Shift"]);

/**
 * The names the engine gives the Windows key. On X11 it reports "Super" (or
 * "OS", "Hyper") and never sets `metaKey` for it, so the recorder keeps track
 * of it being held itself and writes it as "Command", the name the shortcut
 * grammar gives that key.
 */
export const SUPER_KEYS: ReadonlySet<string> = new Set(["Super", "OS", "Hyper"]);

/** Which of the Super keys are held, from the key presses and releases the field sees. */
export class SuperKeyTracker {
  private readonly m_held = new Set<string>();

  get held(): boolean {
    return this.m_held.size > 0;
  }

  down(event: Pick<KeyboardEvent, "key" | "code">): void {
    if (SUPER_KEYS.has(event.key)) this.m_held.add(event.code || event.key);
  }

  up(event: Pick<KeyboardEvent, "key" | "code">): void {
    if (SUPER_KEYS.has(event.key)) this.m_held.delete(event.code || event.key);
  }

  /** The field lost the focus: releases it will not see. */
  clear(): void {
    this.m_held.clear();
  }
}

const LETTER_CODE = /^Key([A-Z])$/;
const DIGIT_CODE = /^Digit([0-9])$/;
const FUNCTION_CODE = /^F([1-9]|1[0-2])$/;
const ASCII_LETTER_OR_DIGIT = /^[A-Za-z0-9]$/;

/**
 * The key's name: the physical key first (so Shift with the A key is "A",
 * not "a" or a layout's symbol), else the typed key when it is an ASCII
 * letter or digit or a named key; null when the key has no name.
 */
export function key_name(press: Pick<KeyPress, "key" | "code">): string | null {
  const { code, key } = press;
  const letter = LETTER_CODE.exec(code);
  if (letter) return letter[1]!;
  const digit = DIGIT_CODE.exec(code);
  if (digit) return digit[1]!;
  if (FUNCTION_CODE.test(code) || NAMED_KEYS.has(code)) return code;
  if (ASCII_LETTER_OR_DIGIT.test(key)) return key.toUpperCase();
  if (NAMED_KEYS.has(key)) return key;
  return null;
}

/** Whether the web view's user agent names a Mac, where Alt is written "Option". */
export function is_mac_user_agent(user_agent: string): boolean {
  return /mac/i.test(user_agent);
}

/** With a Super key held down, which the engine leaves out of the press's flags. */
export function record_shortcut(press: KeyPress, mac: boolean, super_held = false): RecordResult {
  if (press.key === "Escape") return { kind: "cancel" };
  if (MODIFIER_KEYS.has(press.key) || SUPER_KEYS.has(press.key)) return { kind: "modifier-only" };
  const command = press.metaKey || super_held;
  if (!press.altKey && !press.ctrlKey && !command && !press.shiftKey) return { kind: "no-modifier" };
  const name = key_name(press);
  if (name === null) return { kind: "unsupported", key: press.key };
  const parts: string[] = [];
  if (command) parts.push("Command");
  if (press.ctrlKey) parts.push("Ctrl");
  if (press.altKey) parts.push(mac ? "Option" : "Alt");
  if (press.shiftKey) parts.push("Shift");
  parts.push(name);
  return { kind: "recorded", shortcut: parts.join("+") };
}
