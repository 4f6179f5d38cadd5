// The launcher and the settings window share one controller: the header with
// its theme toggle and settings button over the launcher or the settings
// content, one status line (#form-message) and the page's keyboard keys.

import "../styles/launcher.css";
import "../styles/settings.css";
import { require_element } from "../shell/required";
import { install_keyboard, start_launcher } from "./launcher";
import { status_line, type LauncherPage } from "./launcher_page";
import { SettingsStatusLine, SettingsView } from "./settings";
import { page_theme, type ViewContext } from "./view";

export function start_app_shell(context: ViewContext): void {
  const { document, window, call } = context;
  require_element(document, ".app-shell");
  require_element(document, "#theme-toggle-button");
  require_element(document, "#header-settings-button");
  const message = require_element(document, "#form-message");

  if (context.route.view === "settings") {
    // The status line lives in the launcher's search panel; this window shows
    // the settings content only, where the line goes beside whatever action
    // wrote into it, so that it is in sight in a small window.
    const line = new SettingsStatusLine(message, require_element(document, ".settings-status-slot"));
    const page: LauncherPage = { document, window, call, status: line.at(null) };
    const theme = page_theme(context, line.at(require_element(document, ".settings-section .segment")));
    const settings = new SettingsView(page, theme, line);
    theme.setup_controls();
    void theme.load();
    install_keyboard(page, { refresh: null, focus_address: () => undefined });
    settings.start();
    return;
  }
  const page: LauncherPage = { document, window, call, status: status_line(message) };
  const theme = page_theme(context, page.status);
  start_launcher(page);
  theme.setup_controls();
  void theme.load();
}
