// The launcher and the settings window share one controller: the header with
// its theme toggle and settings button over the launcher or settings content.
// Their contents are filled by their own modules; until then the content
// stays empty and the header's theme controls already work.

import { require_element } from "../shell/required";
import { console_status } from "../shell/status";
import { page_theme, type ViewContext } from "./view";

export function start_app_shell(context: ViewContext): void {
  require_element(context.document, ".app-shell");
  require_element(context.document, "#theme-toggle-button");
  require_element(context.document, "#header-settings-button");
  // The launcher's status line (#form-message) comes with its content.
  const theme = page_theme(context, console_status);
  theme.setup_controls();
  void theme.load();
}
