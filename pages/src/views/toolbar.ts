// The toolbar strip of browser window `browserId`: the page's title, the
// opacity slider, the eye, pin, more and close buttons, and the more menu
// with navigation, the address field, zoom and window actions. It drives its
// window only through the native commands, which name the window by their
// caller. The strip stays invisible until the theme is on the root element.

import "./toolbar.css";
import { set_icon, type IconName } from "../shell/icons";
import type { Route } from "../shell/router";
import { wire_actions } from "./toolbar_actions";
import { AddressBar } from "./toolbar_address";
import { window_storage, type HintStorage } from "./toolbar_hint";
import { wire_interaction_reports, wire_window_handles, type InteractionSource } from "./toolbar_interaction";
import { ToolbarMenu } from "./toolbar_menu";
import {
  APP_NAME,
  LOAD_FAILED_TEXT,
  NAVIGATION_STATE_EVENT,
  STOPPED_STATUS_TEXT,
  STOPPED_TEXT,
  TIMEOUT_BEST_EFFORT_TEXT,
  TIMEOUT_STATUS_TEXT,
  navigation_detail_for,
} from "./toolbar_navigation";
import { set_tooltip, toolbar_elements, toolbar_page, type ToolbarElements, type ToolbarPage } from "./toolbar_page";
import { WindowStateControls } from "./toolbar_window_state";
import { page_theme, type ViewContext } from "./view";

export type ToolbarContext = ViewContext<Extract<Route, { view: "browser" }>>;

export interface ToolbarOptions {
  /** Where the leave-hide hint's flag is kept; the page's local storage by default. */
  hint_storage?: HintStorage;
}

export function start_toolbar(context: ToolbarContext, options: ToolbarOptions = {}): void {
  const page = toolbar_page(context);
  const elements = toolbar_elements(page);
  const { actions, state } = elements;

  show_icons(elements);
  void page_theme(context, page.status).load();

  const report_interaction = (source: InteractionSource, active: boolean) => {
    page.command("set_browser_interaction_active", { source, active }).catch(page.fail("交互保护失败："));
  };
  const menu = new ToolbarMenu(page, elements.menu, report_interaction, [
    [state.opacity_control, "opacity"],
    [state.hide_button, "hide-mode"],
    [state.pin_button, "pin"],
    [elements.menu.more_button, "more"],
    [actions.close_button, "close"],
  ]);
  const address = new AddressBar(page, elements.address);
  wire_actions(page, actions, menu, address);
  follow_navigation_state(page, context.route.browserId, menu, address);

  const controls = new WindowStateControls(page, state, options.hint_storage ?? window_storage(context.window));
  void controls.read_saved();

  wire_interaction_reports(page, elements.strip, report_interaction, () => menu.blurred());
  wire_window_handles(page, elements.drag_handle, elements.resize_handles);

  void address.read_search_engine();
  void address.read_current_url("unless-told");
}

/** Icons, then each button's tooltip from its title. */
function show_icons({ actions, state, menu }: ToolbarElements): void {
  const icons: Array<[HTMLElement, IconName]> = [
    [actions.back_button, "back"],
    [actions.forward_button, "forward"],
    [actions.reload_button, "reload"],
    [state.pin_button, "pin"],
    [menu.more_button, "more"],
    [actions.copy_button, "copy"],
    [actions.new_window_button, "new-window"],
    [actions.external_button, "external"],
    [actions.bookmark_button, "bookmark"],
    [actions.close_button, "close"],
  ];
  for (const [button, name] of icons) {
    set_icon(button, name);
    set_tooltip(button, button.title);
  }
}

/**
 * The load state pushed in by the native side, for this browser only. One
 * pushed before this page started (into a toolbar that has just loaded) is
 * read from where the push keeps it, the body's data.
 */
function follow_navigation_state(page: ToolbarPage, browser_id: number, menu: ToolbarMenu, address: AddressBar): void {
  const { document, window, status } = page;
  const show = (raw: unknown) => {
    const detail = navigation_detail_for(raw, browser_id);
    if (detail === null) {
      return;
    }
    address.show_state(detail.url, detail.title);
    document.body.dataset.browserLoadState = detail.state;
    if (detail.title !== "") {
      document.title = `${detail.title} — ${APP_NAME}`;
    }
    switch (detail.state) {
      case "started":
        menu.show_panel(false);
        status("正在加载…", "info");
        break;
      case "finished":
        menu.show_panel(false);
        status("加载完成", "info");
        break;
      case "timeout":
        menu.show_load_error(detail.bestEffort ? TIMEOUT_BEST_EFFORT_TEXT : LOAD_FAILED_TEXT);
        status(TIMEOUT_STATUS_TEXT, "error");
        menu.set(true, "keep-focus");
        break;
      case "stopped":
        menu.show_load_error(STOPPED_TEXT);
        status(STOPPED_STATUS_TEXT, "error");
        menu.set(true, "keep-focus");
        break;
      case "title":
        break;
    }
  };
  window.addEventListener(NAVIGATION_STATE_EVENT, (event) => show((event as CustomEvent<unknown>).detail));
  const { browserLoadState: state, browserUrl: url, browserTitle: title } = document.body.dataset;
  if (state !== undefined) {
    show({ browserId: browser_id, state, url: url ?? "", title: title ?? "", bestEffort: state === "timeout" });
  }
}
