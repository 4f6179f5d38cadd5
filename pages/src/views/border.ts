// A resize border of a browser window: an invisible surface with the resize
// cursor of its edge that hands a press to the native side. No theme, no
// colours of its own, no other command.

import "./border.css";
import { require_element } from "../shell/required";
import type { Route } from "../shell/router";
import type { ViewContext } from "./view";

export type BorderDirection = "west" | "east" | "south";

/** Within this distance of an end of the bottom border, a press resizes from that corner. */
export const CORNER_ZONE_PX = 12;

export function border_direction(text: string | null): BorderDirection | null {
  return text === "west" || text === "east" || text === "south" ? text : null;
}

/** The edge or corner a press at `x` on this border resizes from. */
export function resize_direction(direction: BorderDirection, x: number, viewport_width: number): string {
  if (direction !== "south") {
    return direction;
  }
  if (x <= CORNER_ZONE_PX) {
    return "south-west";
  }
  if (x >= viewport_width - CORNER_ZONE_PX) {
    return "south-east";
  }
  return "south";
}

export function start_border(context: ViewContext<Extract<Route, { view: "resize" }>>): void {
  const surface = require_element(context.document, "#resize-surface");
  const direction = border_direction(context.route.direction);
  if (direction === null) {
    return;
  }
  surface.dataset.direction = direction;
  surface.addEventListener("pointerdown", (event) => {
    // Only a press that says which button it is, and says the primary one.
    if (typeof event.button !== "number" || event.button !== 0) {
      return;
    }
    const sent = resize_direction(direction, event.clientX, context.window.innerWidth);
    context.call("start_browser_resize", { direction: sent }).catch(() => {
      surface.dataset.error = "true";
    });
  });
}
