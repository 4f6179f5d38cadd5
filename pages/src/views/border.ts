// A resize border of a browser window: no theme, no colours of its own.

import { require_element } from "../shell/required";
import type { Route } from "../shell/router";
import type { ViewContext } from "./view";

export function start_border(context: ViewContext<Extract<Route, { view: "resize" }>>): void {
  require_element(context.document, "#resize-surface");
}
