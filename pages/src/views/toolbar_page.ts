// What the toolbar's parts share: the page, its command call, the status line
// in the strip and the one way a control keeps its tooltip.

import type { CommandArgs } from "../shell/command";
import { require_element } from "../shell/required";
import { error_text, type StatusSink } from "../shell/status";
import type { ViewContext } from "./view";

export interface ToolbarPage {
  document: Document;
  window: Window;
  command(name: string, args?: CommandArgs): Promise<unknown>;
  /** The strip's status line: every text replaces the one before. */
  status: StatusSink;
  /** A sink for a failed call: prefix + error text as an error. */
  fail(prefix: string): (error: unknown) => void;
  /** The page's element for `selector`; a page without it is not wired at all. */
  $<E extends Element = HTMLElement>(selector: string): E;
}

export function toolbar_page(context: ViewContext): ToolbarPage {
  const { document, window, call } = context;
  const status_line = require_element(document, "#toolbar-status");
  const status: StatusSink = (text, kind) => {
    status_line.textContent = text;
    status_line.title = text;
    status_line.dataset.error = kind === "error" ? "true" : "false";
  };
  return {
    document,
    window,
    command: (name, args = {}) => call(name, args),
    status,
    fail: (prefix) => (error) => status(prefix + error_text(error), "error"),
    $: <E extends Element = HTMLElement>(selector: string) => require_element<E>(document, selector),
  };
}

/**
 * A control with a bubble keeps its text there only: a native title as well
 * would show a second tooltip, which the engine also leaves standing with its
 * old text when the control changes under a resting pointer.
 */
export function set_tooltip(control: HTMLElement, text: string): void {
  control.dataset.tooltip = text;
  control.removeAttribute("title");
}

/** The title block and the address form in the menu. */
export interface AddressElements {
  favicon: HTMLElement;
  title: HTMLElement;
  host: HTMLElement;
  form: HTMLFormElement;
  address: HTMLInputElement;
}

/** The more menu, its button and the load-error panel inside it. */
export interface MenuElements {
  more_button: HTMLButtonElement;
  menu: HTMLElement;
  error_panel: HTMLElement;
  error_text: HTMLElement;
  retry_button: HTMLButtonElement;
  back_button: HTMLButtonElement;
}

/** The buttons that run one command each, in the strip, the menu and the error panel. */
export interface ActionElements {
  back_button: HTMLButtonElement;
  forward_button: HTMLButtonElement;
  reload_button: HTMLButtonElement;
  retry_button: HTMLButtonElement;
  copy_button: HTMLButtonElement;
  error_copy_button: HTMLButtonElement;
  external_button: HTMLButtonElement;
  error_external_button: HTMLButtonElement;
  new_window_button: HTMLButtonElement;
  bookmark_button: HTMLButtonElement;
  close_button: HTMLButtonElement;
}

/** The controls of the window's own state: opacity, zoom, pin and eye. */
export interface WindowStateElements {
  opacity_control: HTMLElement;
  opacity_input: HTMLInputElement;
  opacity_output: HTMLElement;
  zoom_input: HTMLInputElement;
  zoom_output: HTMLElement;
  pin_button: HTMLButtonElement;
  hide_button: HTMLButtonElement;
}

export type ResizeDirection = "north-west" | "north" | "north-east";

export interface ToolbarElements {
  strip: HTMLElement;
  drag_handle: HTMLElement;
  resize_handles: ReadonlyArray<readonly [ResizeDirection, HTMLElement]>;
  address: AddressElements;
  menu: MenuElements;
  actions: ActionElements;
  state: WindowStateElements;
}

/** Every element first, so that a page without one is not wired at all. */
export function toolbar_elements(page: ToolbarPage): ToolbarElements {
  const { $ } = page;
  const back_button = $<HTMLButtonElement>("#back-button");
  const retry_button = $<HTMLButtonElement>("#load-error-retry-button");
  return {
    strip: $("#browser-toolbar"),
    drag_handle: $("#window-drag-handle"),
    resize_handles: (["north-west", "north", "north-east"] as const).map(
      (direction) => [direction, $(`#resize-${direction}`)] as const,
    ),
    address: {
      favicon: $("#toolbar-favicon"),
      title: $("#toolbar-title"),
      host: $("#toolbar-host"),
      form: $<HTMLFormElement>("#toolbar-form"),
      address: $<HTMLInputElement>("#toolbar-address"),
    },
    menu: {
      more_button: $<HTMLButtonElement>("#more-button"),
      menu: $("#more-menu"),
      error_panel: $("#load-error-panel"),
      error_text: $("#load-error-text"),
      retry_button,
      back_button,
    },
    actions: {
      back_button,
      forward_button: $<HTMLButtonElement>("#forward-button"),
      reload_button: $<HTMLButtonElement>("#reload-button"),
      retry_button,
      copy_button: $<HTMLButtonElement>("#copy-url-button"),
      error_copy_button: $<HTMLButtonElement>("#load-error-copy-button"),
      external_button: $<HTMLButtonElement>("#open-external-button"),
      error_external_button: $<HTMLButtonElement>("#load-error-external-button"),
      new_window_button: $<HTMLButtonElement>("#new-window-button"),
      bookmark_button: $<HTMLButtonElement>("#bookmark-button"),
      close_button: $<HTMLButtonElement>("#close-window-button"),
    },
    state: {
      opacity_control: $("#toolbar-opacity-control"),
      opacity_input: $<HTMLInputElement>("#opacity-input"),
      opacity_output: $("#opacity-output"),
      zoom_input: $<HTMLInputElement>("#zoom-input"),
      zoom_output: $("#zoom-output"),
      pin_button: $<HTMLButtonElement>("#always-on-top-button"),
      hide_button: $<HTMLButtonElement>("#hide-mode-button"),
    },
  };
}
