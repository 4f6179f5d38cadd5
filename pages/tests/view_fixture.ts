// The launcher and settings page as the program ships it: the body of the
// real index.html, the app-shell controller started on it, and a scripted
// command call that records what the page sends.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { vi } from "vitest";
import type { CommandArgs } from "../src/shell/command";
import { start_app_shell } from "../src/views/app_shell";
import { native_reply } from "./native_replies";

const html = readFileSync(join(fileURLToPath(import.meta.url), "..", "..", "index.html"), "utf8");
const body = /<body[^>]*>([\s\S]*)<\/body>/.exec(html)![1]!;

/** A reply: a value, a function of the arguments, or an Error to reject with. */
export type Reply = unknown | ((args: CommandArgs) => unknown);

export interface Fixture {
  calls: Array<[string, CommandArgs]>;
  replies: Map<string, Reply>;
  status: () => string;
  timer: () => void;
  $: <E extends Element = HTMLElement>(selector: string) => E;
  $$: <E extends Element = HTMLElement>(selector: string) => E[];
  sent: (command: string) => CommandArgs[];
}

export const DEFAULT_SETTINGS = native_reply<{
  searchEngine: string;
  shortcut: string;
  themePreference: string;
  keepRunningAfterLastWindow: boolean;
}>("app-settings.json");

/** Lets every pending reply and the page's follow-up work run. */
export async function settle(rounds = 6): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

export async function start_view(
  view: "launcher" | "settings",
  replies: Record<string, Reply> = {},
  options: { userAgent?: string } = {},
): Promise<Fixture> {
  document.documentElement.removeAttribute("data-theme");
  document.body.innerHTML = body;
  const map = new Map<string, Reply>(
    Object.entries({
      get_app_settings: DEFAULT_SETTINGS,
      get_autostart_enabled: false,
      list_bookmarks: [],
      list_bookmark_categories: [],
      list_history: [],
      list_browser_windows: [],
      get_runtime_info: native_reply("runtime-info.json"),
      ...replies,
    }),
  );
  const calls: Array<[string, CommandArgs]> = [];
  const call = async (command: string, args: CommandArgs = {}) => {
    calls.push([command, args]);
    if (!map.has(command)) throw new Error(`Command ${command} not found`);
    const reply = map.get(command);
    const value = typeof reply === "function" ? await (reply as (args: CommandArgs) => unknown)(args) : reply;
    if (value instanceof Error) throw value;
    return value;
  };
  let tick: (() => void) | null = null;
  vi.spyOn(window, "setInterval").mockImplementation(((handler: () => void) => {
    tick = handler;
    return 1;
  }) as typeof window.setInterval);
  if (options.userAgent !== undefined) vi.spyOn(window.navigator, "userAgent", "get").mockReturnValue(options.userAgent);
  start_app_shell({ document, window, route: { view }, call });
  await settle();
  return {
    calls,
    replies: map,
    status: () => document.querySelector("#form-message")!.textContent ?? "",
    timer: () => tick?.(),
    $: (selector) => {
      const found = document.querySelector(selector);
      if (found === null) throw new Error(`no ${selector}`);
      return found as never;
    },
    $$: (selector) => Array.from(document.querySelectorAll(selector)) as never,
    sent: (command) => calls.filter(([name]) => name === command).map(([, args]) => args),
  };
}

export function press(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}
