// The real page's markup in the test document, and a native side whose
// answers each test chooses: a value, a thrown error text, or a held promise.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { CommandArgs, CommandCall } from "../src/shell/command";

const page = readFileSync(join(fileURLToPath(import.meta.url), "..", "..", "index.html"), "utf8");

export function load_page(view: "browser" | "resize", browser_id = 7): void {
  const parsed = new DOMParser().parseFromString(page.replace(/<script\b[^>]*><\/script>/g, ""), "text/html");
  document.body.replaceWith(document.importNode(parsed.body, true));
  document.documentElement.dataset.view = view;
  document.body.dataset.view = view;
  document.body.dataset.browserId = String(browser_id);
  document.title = "Wispane";
}

export interface Deferred {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export type Answer = ((args: CommandArgs) => unknown) | string | number | boolean | null | object;

export class FakeNative {
  readonly calls: Array<[string, CommandArgs]> = [];
  private readonly m_answers = new Map<string, Answer>();
  private readonly m_held = new Map<string, Deferred[]>();
  private readonly m_holding = new Set<string>();

  constructor(answers: Record<string, Answer> = {}) {
    for (const [name, answer] of Object.entries(answers)) this.m_answers.set(name, answer);
  }

  answer(name: string, answer: Answer): void {
    this.m_answers.set(name, answer);
  }

  /** Calls of this command stay open until the test settles them with `held`. */
  hold(name: string): void {
    this.m_holding.add(name);
  }

  held(name: string): Deferred[] {
    return this.m_held.get(name) ?? [];
  }

  named(name: string): CommandArgs[] {
    return this.calls.filter(([command]) => command === name).map(([, args]) => args);
  }

  readonly call: CommandCall = (command, args = {}) => {
    this.calls.push([command, args]);
    if (this.m_holding.has(command)) {
      return new Promise((resolve, reject) => {
        const list = this.m_held.get(command) ?? [];
        list.push({ resolve, reject });
        this.m_held.set(command, list);
      });
    }
    const answer = this.m_answers.get(command) ?? null;
    try {
      return Promise.resolve(typeof answer === "function" ? (answer as (a: CommandArgs) => unknown)(args) : answer);
    } catch (error) {
      return Promise.reject(error);
    }
  };
}

/** Lets every queued promise reaction and zero-delay timer run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

export const refuse = (text: string) => () => {
  throw new Error(text);
};
