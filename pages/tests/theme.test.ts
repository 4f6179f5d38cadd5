// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ThemeController, type ColorSchemeQuery, type ThemePreference } from "../src/shell/theme";
import type { CommandCall } from "../src/shell/command";
import type { StatusKind } from "../src/shell/status";

/** A colour-scheme query whose answer the test switches, like the system setting. */
class FakeSchemeQuery implements ColorSchemeQuery {
  matches: boolean;
  listeners: Array<() => void> = [];
  constructor(light: boolean) {
    this.matches = light;
  }
  addEventListener(_type: "change", listener: () => void): void {
    this.listeners.push(listener);
  }
  switch_to(light: boolean): void {
    this.matches = light;
    for (const listener of this.listeners) listener();
  }
}

function fixture(options: { light?: boolean; call?: CommandCall } = {}) {
  document.documentElement.removeAttribute("data-theme");
  document.documentElement.removeAttribute("data-theme-preference");
  document.body.innerHTML = `
    <button id="theme-toggle-button"></button>
    <div class="segments">
      <button data-theme-preference="system"></button>
      <button data-theme-preference="light"></button>
      <button data-theme-preference="dark"></button>
    </div>`;
  const media = new FakeSchemeQuery(options.light ?? false);
  const statuses: Array<[string, StatusKind]> = [];
  const call = vi.fn(options.call ?? (async () => ({ themePreference: "system" })));
  const theme = new ThemeController({
    document,
    media,
    call,
    status: (text, kind) => void statuses.push([text, kind]),
  });
  return { theme, media, statuses, call };
}

function shown() {
  const root = document.documentElement;
  const pressed = Array.from(document.querySelectorAll<HTMLElement>("body [data-theme-preference]"))
    .filter((button) => button.dataset.active === "true" && button.getAttribute("aria-pressed") === "true")
    .map((button) => button.dataset.themePreference);
  return { theme: root.dataset.theme, preference: root.dataset.themePreference, pressed };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  vi.restoreAllMocks();
});

describe("ThemeController.apply", () => {
  it.each<[ThemePreference, boolean, string]>([
    ["system", true, "light"],
    ["system", false, "dark"],
    ["light", false, "light"],
    ["dark", true, "dark"],
  ])("%s with a light system %s shows %s", (preference, light, effective) => {
    const { theme } = fixture({ light });
    theme.apply(preference);
    expect(shown()).toEqual({ theme: effective, preference, pressed: [preference] });
    const others = document.querySelectorAll(`body [data-theme-preference]:not([data-theme-preference="${preference}"])`);
    expect(Array.from(others, (b) => [b.getAttribute("data-active"), b.getAttribute("aria-pressed")])).toEqual([
      ["false", "false"],
      ["false", "false"],
    ]);
  });
});

describe("ThemeController.load", () => {
  it.each<[unknown, string]>([
    [{ themePreference: "light" }, "light"],
    [{ themePreference: "dark" }, "dark"],
    [{ themePreference: "sepia" }, "system"],
    [{}, "system"],
    [null, "system"],
  ])("applies the stored %j as %s", async (settings, preference) => {
    const { theme, call, statuses } = fixture({ call: async () => settings });
    await theme.load();
    expect(call).toHaveBeenCalledWith("get_app_settings", {});
    expect(shown().preference).toBe(preference);
    expect(statuses).toEqual([]);
  });

  it("falls back to the system's theme and reports a failed read", async () => {
    const { theme, statuses } = fixture({
      light: true,
      call: async () => {
        throw "本地数据不可用";
      },
    });
    await theme.load();
    expect(shown()).toMatchObject({ theme: "light", preference: "system" });
    expect(statuses).toEqual([["主题读取失败：本地数据不可用", "error"]]);
  });

  it("follows the system only while the preference is system, with one listener per page", async () => {
    const { theme, media } = fixture({ call: async () => ({ themePreference: "system" }) });
    theme.setup_controls();
    await theme.load();
    expect(media.listeners).toHaveLength(1);
    media.switch_to(true);
    expect(shown().theme).toBe("light");
    theme.apply("dark");
    media.switch_to(false);
    media.switch_to(true);
    expect(shown()).toMatchObject({ theme: "dark", preference: "dark" });
  });
});

describe("ThemeController.save", () => {
  it("shows the choice at once and then the stored answer", async () => {
    const answer = deferred<unknown>();
    const { theme, call, statuses } = fixture({ call: () => answer.promise });
    theme.apply("system");
    const saving = theme.save("light");
    expect(shown()).toMatchObject({ theme: "light", preference: "light", pressed: ["light"] });
    expect(call).toHaveBeenCalledWith("set_theme_preference", { preference: "light" });
    answer.resolve({ themePreference: "dark" });
    await saving;
    expect(shown().preference).toBe("dark");
    expect(statuses).toEqual([["主题已保存", "info"]]);
  });

  it("keeps the requested preference when the answer carries none", async () => {
    const { theme } = fixture({ call: async () => ({ themePreference: 7 }) });
    await theme.save("dark");
    expect(shown().preference).toBe("dark");
  });

  it("undoes the choice on the page when it cannot be stored", async () => {
    const { theme, statuses } = fixture({
      light: true,
      call: async () => {
        throw new Error("应用数据写入失败");
      },
    });
    theme.apply("system");
    await theme.save("dark");
    expect(shown()).toEqual({ theme: "light", preference: "system", pressed: ["system"] });
    expect(statuses).toEqual([["主题保存失败：应用数据写入失败", "error"]]);
  });
});

describe("theme controls", () => {
  it("the header toggle stores the opposite of the effective theme", async () => {
    const { theme, call } = fixture({
      light: true,
      call: async (_command, args) => ({ themePreference: args?.preference }),
    });
    theme.setup_controls();
    theme.apply("system");
    const toggle = document.querySelector<HTMLButtonElement>("#theme-toggle-button")!;
    toggle.click();
    await vi.waitFor(() => expect(shown().preference).toBe("dark"));
    toggle.click();
    await vi.waitFor(() => expect(shown().preference).toBe("light"));
    expect(call.mock.calls.map((c) => c[1])).toEqual([{ preference: "dark" }, { preference: "light" }]);
  });

  it("a segment button saves its own preference", async () => {
    const { theme, call } = fixture();
    theme.setup_controls();
    document.querySelector<HTMLButtonElement>('button[data-theme-preference="light"]')!.click();
    expect(call).toHaveBeenCalledWith("set_theme_preference", { preference: "light" });
  });
});
