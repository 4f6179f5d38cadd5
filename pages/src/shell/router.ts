// Which of the four views this page is, decided once from its own query.

export type ViewName = "launcher" | "settings" | "browser" | "resize";

export type Route =
  | { view: "launcher" }
  | { view: "settings" }
  | { view: "browser"; browserId: number }
  | { view: "resize"; browserId: number; direction: string | null };

const DECIMAL_DIGITS = /^[0-9]+$/;

/** A browser id: decimal digits only (leading zeros allowed), a safe integer above 0. */
export function parse_browser_id(text: string | null): number | null {
  if (text === null || !DECIMAL_DIGITS.test(text)) {
    return null;
  }
  const id = Number(text);
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}

/** The route of a page whose address has this query (the `search` part, with or without "?"). */
export function route_from_query(search: string): Route {
  const query = new URLSearchParams(search);
  const view = query.get("view");
  if (view === "settings") {
    return { view: "settings" };
  }
  if (view !== "browser" && view !== "resize") {
    return { view: "launcher" };
  }
  const browserId = parse_browser_id(query.get("browserId"));
  if (browserId === null) {
    return { view: "launcher" };
  }
  return view === "browser" ? { view, browserId } : { view, browserId, direction: query.get("direction") };
}

/** Marks the document with its view; the style sheet shows that view's container only. */
export function mark_route(document: Document, route: Route): void {
  document.documentElement.dataset.view = route.view;
  document.body.dataset.view = route.view;
  if (route.view === "browser" || route.view === "resize") {
    document.body.dataset.browserId = String(route.browserId);
  }
}
