// Starting the page: route once, mark the document, start that view.

import type { CommandCall } from "./command";
import { mark_route, route_from_query, type Route } from "./router";
import { error_text } from "./status";
import type { ViewContext, ViewControllers } from "../views/view";

export async function start_page(
  window: Window,
  call: CommandCall,
  controllers: ViewControllers,
): Promise<Route> {
  const document = window.document;
  const route = route_from_query(window.location.search);
  mark_route(document, route);
  const context: ViewContext = { document, window, route, call };
  try {
    // The table pairs each view with its controller; the route's view picks it.
    await (controllers[route.view] as (context: ViewContext) => void | Promise<void>)(context);
  } catch (error) {
    // A view that cannot start leaves its container as it is; the message is
    // the only trace, so it goes where a developer looks.
    console.error(error_text(error));
  }
  return route;
}
