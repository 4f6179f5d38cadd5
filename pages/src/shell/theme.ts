// The colour theme: a stored preference ("system", "light" or "dark") and the
// effective theme written to the root element, which the style sheet's
// tokens follow.

import type { CommandCall } from "./command";
import { error_text, type StatusSink } from "./status";

export type ThemePreference = "system" | "light" | "dark";
export type EffectiveTheme = "light" | "dark";

export const LIGHT_SCHEME_QUERY = "(prefers-color-scheme: light)";

export function is_theme_preference(value: unknown): value is ThemePreference {
  return value === "system" || value === "light" || value === "dark";
}

function preference_of(settings: unknown): ThemePreference | null {
  if (typeof settings !== "object" || settings === null) {
    return null;
  }
  const value = (settings as { themePreference?: unknown }).themePreference;
  return is_theme_preference(value) ? value : null;
}

/** The part of a media query list that the theme needs. */
export interface ColorSchemeQuery {
  readonly matches: boolean;
  addEventListener(type: "change", listener: () => void): void;
}

export interface ThemeOptions {
  document: Document;
  /** The "(prefers-color-scheme: light)" query, or null where the page cannot ask. */
  media: ColorSchemeQuery | null;
  call: CommandCall;
  status: StatusSink;
}

export class ThemeController {
  private m_preference: ThemePreference = "system";
  private m_effective: EffectiveTheme = "dark";
  private m_listening = false;

  constructor(private readonly m_options: ThemeOptions) {}

  get preference(): ThemePreference {
    return this.m_preference;
  }

  get effective(): EffectiveTheme {
    return this.m_effective;
  }

  apply(preference: ThemePreference): void {
    this.m_preference = preference;
    const system_light = this.m_options.media?.matches ?? false;
    this.m_effective = preference === "system" ? (system_light ? "light" : "dark") : preference;
    const { document } = this.m_options;
    document.documentElement.dataset.theme = this.m_effective;
    document.documentElement.dataset.themePreference = preference;
    for (const button of this.segment_buttons()) {
      const pressed = button.dataset.themePreference === preference ? "true" : "false";
      button.dataset.active = pressed;
      button.setAttribute("aria-pressed", pressed);
    }
  }

  /** Reads the stored preference; falls back to the system's theme when that fails. */
  async load(): Promise<void> {
    this.listen_to_system();
    try {
      const settings = await this.m_options.call("get_app_settings", {});
      this.apply(preference_of(settings) ?? "system");
    } catch (error) {
      this.apply("system");
      this.m_options.status(`主题读取失败：${error_text(error)}`, "error");
    }
  }

  /** Shows the new preference at once and undoes it on the page when it cannot be stored. */
  async save(preference: ThemePreference): Promise<void> {
    const previous = this.m_preference;
    this.apply(preference);
    try {
      const settings = await this.m_options.call("set_theme_preference", { preference });
      this.apply(preference_of(settings) ?? preference);
      this.m_options.status("主题已保存", "info");
    } catch (error) {
      this.apply(previous);
      this.m_options.status(`主题保存失败：${error_text(error)}`, "error");
    }
  }

  /** Wires the theme segment buttons and the header's toggle, when the page has them. */
  setup_controls(): void {
    this.listen_to_system();
    for (const button of this.segment_buttons()) {
      const preference = button.dataset.themePreference;
      if (is_theme_preference(preference)) {
        button.addEventListener("click", () => void this.save(preference));
      }
    }
    // The toggle always stores an explicit theme, the opposite of what shows.
    this.m_options.document
      .querySelector("#theme-toggle-button")
      ?.addEventListener("click", () => void this.save(this.m_effective === "dark" ? "light" : "dark"));
  }

  private listen_to_system(): void {
    if (this.m_listening || this.m_options.media === null) {
      return;
    }
    this.m_listening = true;
    this.m_options.media.addEventListener("change", () => {
      if (this.m_preference === "system") {
        this.apply("system");
      }
    });
  }

  // The root element carries data-theme-preference too; only the buttons in
  // the body are segments.
  private segment_buttons(): HTMLElement[] {
    const body = this.m_options.document.body;
    if (body === null) {
      return [];
    }
    return Array.from(body.querySelectorAll<HTMLElement>("[data-theme-preference]")).filter((element) =>
      is_theme_preference(element.dataset.themePreference),
    );
  }
}
