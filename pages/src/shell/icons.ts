// The stroke icons of the controls, built as SVG elements (no markup strings,
// so nothing here depends on the HTML parser or on inline styles).

const SVG_NS = "http://www.w3.org/2000/svg";

type Shape = readonly [tag: "path" | "circle" | "rect" | "polyline", attributes: Readonly<Record<string, string>>];

const path = (d: string): Shape => ["path", { d }];

const EYE_OUTLINE = path("M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z");
const EYE_PUPIL: Shape = ["circle", { cx: "12", cy: "12", r: "3" }];

const ICONS = {
  back: [path("M15 18l-6-6 6-6")],
  forward: [path("M9 18l6-6-6-6")],
  reload: [path("M20 12a8 8 0 1 1-2.34-5.66"), path("M20 4v5h-5")],
  pin: [path("M9 3h6"), path("M10 3v6l-3 4h10l-3-4V3"), path("M12 13v8")],
  more: [path("M5 12h.01"), path("M12 12h.01"), path("M19 12h.01")],
  copy: [["rect", { x: "9", y: "9", width: "11", height: "11", rx: "2" }], path("M15 9V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v7a2 2 0 0 0 2 2h3")],
  "new-window": [["rect", { x: "3", y: "4", width: "18", height: "16", rx: "2" }], path("M12 9v6"), path("M9 12h6")],
  external: [path("M14 4h6v6"), path("M20 4l-9 9"), path("M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5")],
  bookmark: [path("M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z")],
  close: [path("M6 6l12 12"), path("M18 6L6 18")],
  "drag-handle": [path("M5 8h14"), path("M5 12h14"), path("M5 16h14")],
  edit: [path("M4 20h4L19 9l-4-4L4 16z"), path("M13.5 6.5l4 4")],
  hide: [EYE_OUTLINE, EYE_PUPIL, path("M4 4l16 16")],
  show: [EYE_OUTLINE, EYE_PUPIL],
  check: [path("M5 12.5l4.5 4.5L19 7")],
} as const satisfies Record<string, readonly Shape[]>;

export type IconName = keyof typeof ICONS;

export const ICON_NAMES = Object.keys(ICONS) as IconName[];

export function icon(document: Document, name: IconName): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, "svg");
  const attributes: Record<string, string> = {
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: "currentColor",
    "stroke-width": "1.8",
    "stroke-linecap": "round",
    "stroke-linejoin": "round",
    "aria-hidden": "true",
    focusable: "false",
    class: "icon",
  };
  for (const [key, value] of Object.entries(attributes)) {
    svg.setAttribute(key, value);
  }
  for (const [tag, shape_attributes] of ICONS[name] as readonly Shape[]) {
    const shape = document.createElementNS(SVG_NS, tag);
    for (const [key, value] of Object.entries(shape_attributes)) {
      shape.setAttribute(key, value);
    }
    svg.append(shape);
  }
  return svg;
}

/** Puts an icon at the start of a control, keeping its text when it has one. */
export function set_icon(control: Element, name: IconName): void {
  control.querySelector(":scope > svg.icon")?.remove();
  control.prepend(icon(control.ownerDocument, name));
}
