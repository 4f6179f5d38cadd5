// The toolbar strip of browser window `browserId`. The strip stays invisible
// until the theme is on the root element, so the theme loads first.

import { require_element } from "../shell/required";
import { console_status } from "../shell/status";
import { page_theme, type ViewContext } from "./view";
import type { Route } from "../shell/router";

export function start_toolbar(context: ViewContext<Extract<Route, { view: "browser" }>>): void {
  require_element(context.document, "#browser-toolbar");
  void page_theme(context, console_status).load();
}
