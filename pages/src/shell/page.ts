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
  drop_unshown_containers(document, route);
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

// A toolbar never shows the app shell (the launcher's and the settings'
// markup, most of the page) nor the border surface, and a border never shows
// the app shell nor the toolbar strip; a browser window has four such views,
// all in the one web process of the program's own pages. What a view will
// never show goes before its controller starts, so that no view keeps it. The
// launcher and the settings window keep the whole page: they are only two, and
// the settings view writes into the launcher's status line.
const UNSHOWN_CONTAINERS: Partial<Record<Route["view"], readonly string[]>> = {
  browser: [".app-shell", "#resize-surface"],
  resize: [".app-shell", "#browser-toolbar"],
};

function drop_unshown_containers(document: Document, route: Route): void {
  for (const selector of UNSHOWN_CONTAINERS[route.view] ?? []) {
    document.querySelector(selector)?.remove();
  }
}
