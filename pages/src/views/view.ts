// What every view controller gets from the page shell when it starts.

import type { CommandCall } from "../shell/command";
import type { Route, ViewName } from "../shell/router";
import type { StatusSink } from "../shell/status";
import { LIGHT_SCHEME_QUERY, ThemeController } from "../shell/theme";

export interface ViewContext<R extends Route = Route> {
  document: Document;
  window: Window;
  route: R;
  call: CommandCall;
}

export type ViewController<R extends Route = Route> = (context: ViewContext<R>) => void | Promise<void>;

/** One controller per view; the router starts the one its route names. */
export type ViewControllers = {
  [V in ViewName]: ViewController<Extract<Route, { view: V }>>;
};

/** The page's theme, reporting into the given status line. A page makes one. */
export function page_theme(context: ViewContext, status: StatusSink): ThemeController {
  const media = typeof context.window.matchMedia === "function" ? context.window.matchMedia(LIGHT_SCHEME_QUERY) : null;
  return new ThemeController({ document: context.document, media, call: context.call, status });
}
