#include "browser/factory.h"

#include <memory>
#include <utility>

#include "base/check.h"
#include "base/json/write.h"
#include "browser/auto_hide.h"
#include "browser/navigation.h"
#include "browser/page_recovery.h"
#include "browser/webview_ops.h"
#include "browser/window_events.h"

namespace wispane {

namespace {

constexpr std::string_view kInvalidAddressText = "网址格式无效";
constexpr std::string_view kNotWebAddressText = "只允许打开 HTTP 或 HTTPS 网页";
constexpr std::string_view kNoCreationReplyText = "主线程未返回浏览窗口创建结果";
constexpr std::string_view kReservationGoneText = "浏览窗口预留记录不存在";

std::string toolbar_page(std::uint64_t id) { return "index.html?view=browser&browserId=" + std::to_string(id); }

std::string border_page(std::uint64_t id, std::string_view direction) {
  return "index.html?view=resize&browserId=" + std::to_string(id) + "&direction=" + std::string(direction);
}

// A toolbar page that starts to load is folded and holds nothing of the user's:
// the page's own state starts so and it tells only what changes. Its page
// loads again after the own pages' process ended, when its menu may have been
// open: the view stayed as tall as the open menu over the page, which took no
// click under it, and its interaction kept auto-hide waiting.
void fold_loading_toolbar(App& app, const BrowserLabels& labels) {
  bool was_expanded = false;
  if (auto registry = lock_browser_registry(app.state<BrowserManager>())) {
    auto entry = (*registry)->entries.find(labels.browser_id);
    if (entry != (*registry)->entries.end()) was_expanded = std::exchange(entry->second.toolbar_expanded, false);
  }
  if (auto sources = app.state<VisibilityController>().interaction_sources.lock())
    clear_interaction_sources(**sources, labels.browser_id);
  if (!was_expanded) return;
  // A window on its way out has nothing left to fold.
  if (auto window = app.window(labels.window_label))
    (void)layout_browser_children(app, labels, *window, std::nullopt, ToolbarState::Collapsed);
}

WindowSettings browser_window_settings(const BrowserLabels& labels, const WindowRecord* saved) {
  WindowSettings settings;
  settings.label = labels.window_label;
  settings.title = std::string(kBrowserWindowTitle);
  settings.inner_size = kBrowserInnerSize;
  settings.min_inner_size = kBrowserMinInnerSize;
  settings.resizable = true;
  settings.decorations = false;
  settings.always_on_top = saved ? saved->always_on_top : true;
  settings.center = true;
  settings.visible = true;
  settings.focused = true;
  return settings;
}

// Moves the registry's reservation of the id to a new live entry.
Status register_built_browser(BrowserManager& manager, const BrowserLabels& labels, const Url& url) {
  auto registry = TRY(lock_browser_registry(manager));
  if (registry->reserved_ids.erase(labels.browser_id) == 0) return Error{std::string(kReservationGoneText)};
  registry->entries.insert_or_assign(labels.browser_id, BrowserEntry::create(labels, normalized_address(url.href())));
  return ok();
}

// Undoes a failed creation of a new window: the id, the saved record and the
// half-built window go; every step's own failure is ignored.
void discard_failed_browser(App& app, const BrowserLabels& labels) {
  unregister_browser(app.state<BrowserManager>(), labels.browser_id);
  auto& store = app.state<WindowStateStore>();
  bool removed = false;
  if (auto records = store.lock_window_states()) {
    (*records)->erase(labels.browser_id);
    removed = true;
  }
  if (removed) (void)save_window_state(store);
  if (auto window = app.window(labels.window_label)) (void)window->destroy();
}

}  // namespace

Result<Url> check_browsing_url(std::string_view text) {
  auto url = Url::parse(text);
  if (!url) return Error{std::string(kInvalidAddressText)};
  if (classify_url_scheme(*url) != UrlSchemeClass::Web) return Error{std::string(kNotWebAddressText)};
  return std::move(*url);
}

Result<BrowserOpenResult> open_browser_window(App& app, std::optional<std::string> url) {
  return app.call_on_main([&] { return create_browser_on_main_thread(app, std::move(url)); },
                          kNoCreationReplyText);
}

Result<BrowserOpenResult> create_browser_on_main_thread(App& app, std::optional<std::string> url) {
  WISPANE_CHECK(app.is_main_thread(), "create_browser_on_main_thread runs on the main thread");
  const Url address = TRY(check_browsing_url(url ? std::string_view(*url) : default_start_url));
  auto& manager = app.state<BrowserManager>();
  const std::uint64_t id = TRY(take_next_browser_id(manager));
  const BrowserLabels labels = TRY(reserve_browser_id(manager, id));
  auto record = build_browser_window(app, labels, address);
  if (!record) {
    discard_failed_browser(app, labels);
    return Error{std::move(record).error()};
  }
  return BrowserOpenResult{id, labels.window_label, labels.toolbar_label, labels.content_label, record->url};
}

Result<WindowRecord> build_browser_window(App& app, const BrowserLabels& labels, const Url& url,
                                          const WindowRecord* saved) {
  WISPANE_CHECK(app.is_main_thread(), "build_browser_window runs on the main thread");
  auto window = TRY(app.create_window(browser_window_settings(labels, saved)));
  if (saved) {
    TRY(window->set_inner_size({saved->width, saved->height}));
    TRY(window->set_outer_position({saved->x, saved->y}));
  }
  TRY(register_built_browser(app.state<BrowserManager>(), labels, url));
  const PhysicalPosition position = TRY(window->outer_position());
  const PhysicalSize size = TRY(window->inner_size());

  WindowRecord record;
  if (saved) {
    record = *saved;
  } else {
    record.id = labels.browser_id;
    // The content view loads `url` as given, credentials and all; what is kept
    // and answered is the address without its password.
    record.url = normalized_address(url.href());
    record.x = position.x;
    record.y = position.y;
    record.width = size.width;
    record.height = size.height;
    record.opacity = 1.0;
    record.zoom = 1.0;
    record.always_on_top = true;
    record.hide_mode = HideMode::none;
    TRY(upsert_window_state(app.state<WindowStateStore>(), record));
  }

  auto content = TRY(window->add_child(build_content_webview(app, labels, url), {0, kToolbarHeight}, {1, 1}));
  TRY(add_toolbar_webview(app, labels, *window));
  TRY(add_resize_borders(labels, *window));
  TRY(layout_browser_children(app, labels, *window, std::nullopt, ToolbarState::Collapsed));
  if (saved) {
    TRY(content->set_zoom(record.zoom));
    TRY(apply_content_opacity(*content, record.opacity));
  }
  hook_browser_window_events(app, labels, *window);
  start_auto_hide_watcher(app.state<VisibilityController>(), app, labels.browser_id);
  return record;
}

WebViewSettings build_content_webview(App& app, const BrowserLabels& labels, const Url& url) {
  WebViewSettings settings;
  settings.label = labels.content_label;
  settings.url = url.href();
  settings.kind = WebViewKind::ContentPage;
  settings.handlers = content_webview_handlers(app, labels.browser_id, labels.content_label);
  settings.handlers.on_process_ended = [&app, id = labels.browser_id](WebView& view, WebProcessEnd end) {
    on_content_process_ended(app, id, view, end);
  };
  return settings;
}

Status add_toolbar_webview(App& app, const BrowserLabels& labels, Window& window) {
  WebViewHandlers handlers = toolbar_webview_handlers(app, labels.browser_id);
  handlers.on_page_load = [&app, labels, told = std::move(handlers.on_page_load)](WebView& view,
                                                                                 const PageLoadEvent& event) {
    if (event.kind == PageLoadKind::Started) fold_loading_toolbar(app, labels);
    if (told) told(view, event);
  };
  WebViewSettings settings{labels.toolbar_label, toolbar_page(labels.browser_id), WebViewKind::LocalPage,
                           std::move(handlers)};
  // Its menu and bubbles reach down over the page (layout_browser_children).
  settings.shows_through = true;
  TRY(window.add_child(std::move(settings), {0, 0}, {1, kToolbarHeight}));
  return ok();
}

Status add_resize_borders(const BrowserLabels& labels, Window& window) {
  const std::pair<const std::string*, std::string_view> borders[] = {
      {&labels.resize_west_label, "west"}, {&labels.resize_east_label, "east"}, {&labels.resize_south_label, "south"}};
  for (const auto& [label, direction] : borders) {
    WebViewSettings settings{*label, border_page(labels.browser_id, direction), WebViewKind::LocalPage, {}};
    // A border lies over the edges of the page and the toolbar and only gives
    // the resize cursor and the press.
    settings.invisible = true;
    TRY(window.add_child(std::move(settings), {0, 0}, {1, 1}));
  }
  return ok();
}

void hook_browser_window_events(App& app, const BrowserLabels& labels, Window& window) {
  // The window hands itself to its handlers, so the handler keeps no handle of
  // it: one would keep the window alive through its own handler list.
  window.on_event(
      [&app, labels](Window& source, WindowEvent& event) { on_browser_window_event(app, labels, source, event); });
}

void start_auto_hide_watcher(VisibilityController& controller, App& app, std::uint64_t id) {
  controller.last_active_browser.exchange(id);
  reset_pointer_entered(controller, id);
  app.state<Runtime>().spawn(Task([&app, id] { run_auto_hide_watcher(app, id); }));
}

json::Value opened_browser_json(const BrowserOpenResult& result) {
  json::Value value = json::Value::object();
  value["browserId"] = result.browser_id;
  value["windowLabel"] = result.window_label;
  value["toolbarLabel"] = result.toolbar_label;
  value["contentLabel"] = result.content_label;
  value["url"] = result.url;
  return value;
}

std::string encode_opened_browser(const BrowserOpenResult& result) {
  // Labels are ASCII and the address is the parser's output, so the writer,
  // which fails only on invalid UTF-8 or a non-finite float, cannot fail here.
  return json::write(opened_browser_json(result), json::Layout::compact).value_or(std::string());
}

}  // namespace wispane
