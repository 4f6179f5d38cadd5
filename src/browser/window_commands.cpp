/*
 * Turns the launcher's and toolbar's browser-window commands into JSON replies, using the
 * registry, the window-state store and the show, hide and close helpers. list_browser_windows
 * joins each registry entry with its saved record and its outer window's visibility, and the
 * listing command turns the result into an array of objects. The other command bodies map a Status
 * through null_reply, which yields JSON null or the error text. The open command instead returns
 * the factory's reply object.
 */
#include "browser/window_commands.h"

#include <memory>

#include "base/text.h"
#include "browser/auto_hide.h"
#include "browser/factory.h"
#include "browser/placement.h"
#include "browser/registry.h"
#include "browser/webview_ops.h"
#include "browser/window_events.h"

namespace wispane {

// hideMode uses the same text as the saved file, through write_hide_mode, so the page and the
// state file agree.
json::Value browser_window_summary_json(const BrowserWindowSummary& summary) {
  json::Value value = json::Value::object();
  value["browserId"] = summary.browser_id;
  value["title"] = summary.title;
  value["url"] = summary.url;
  value["visible"] = summary.visible;
  value["alwaysOnTop"] = summary.always_on_top;
  value["hideMode"] = write_hide_mode(summary.hide_mode);
  return value;
}

// The error text passes through unchanged, so the caller sees exactly what the body reported.
Result<json::Value> null_reply(const Status& status) {
  if (!status) return Error{status.error()};
  return json::Value(nullptr);
}

Result<std::vector<BrowserWindowSummary>> list_browser_windows(App& app) {
  // The entries are copied out once before the loop, and each window and record is then looked up
  // by the entry's own labels and id.
  const std::vector<BrowserEntrySummary> entries = TRY(list_browser_entries(app.state<BrowserManager>()));
  auto& store = app.state<WindowStateStore>();
  std::vector<BrowserWindowSummary> items;
  items.reserve(entries.size());
  for (const BrowserEntrySummary& entry : entries) {
    const std::uint64_t id = entry.labels.browser_id;
    // TRY returns at the first failure, so one missing record fails the whole list instead of
    // being skipped.
    const WindowRecord record = TRY(find_window_state(store, id));
    auto window = app.window(entry.labels.window_label);
    if (!window) return Error{std::string(kBrowserClosedText)};
    const bool visible = TRY(window->is_visible());
    // A title made only of whitespace counts as blank. For example, a title of two spaces on
    // address A is listed as A.
    const bool untitled = trim_unicode(entry.title).empty();
    items.push_back({id, untitled ? entry.url : entry.title, entry.url, visible, record.always_on_top,
                     record.hide_mode});
  }
  return items;
}

Status show_browser_window(App& app, std::uint64_t id) {
  // The id is resolved first, so a closed browser fails with kBrowserClosedText before any
  // placement is tried.
  auto window = TRY(browser_window_by_id(app, id));
  return show_browser_on_cursor_screen(app, id, *window);
}

Status close_all_browser_windows(App& app) {
  // The loop walks this copied list, so each close can unregister its browser without disturbing
  // the iteration.
  const std::vector<BrowserEntrySummary> entries = TRY(list_browser_entries(app.state<BrowserManager>()));
  for (const BrowserEntrySummary& entry : entries) TRY(close_browser_window(app, entry.labels.browser_id));
  return ok();
}

Result<json::Value> open_browser_command(App& app, const std::optional<std::string>& url) {
  return opened_browser_json(TRY(open_browser_window(app, url)));
}

// This is the toolbar's close button: the browser comes from the caller check's labels, not from
// an argument.
Result<json::Value> close_browser_command(App& app, const BrowserLabels& browser) {
  return null_reply(close_browser_window(app, browser.browser_id));
}

Result<json::Value> list_browser_windows_command(App& app) {
  const std::vector<BrowserWindowSummary> summaries = TRY(list_browser_windows(app));
  json::Value items = json::Value::array();
  for (const BrowserWindowSummary& summary : summaries) items.push_back(browser_window_summary_json(summary));
  return items;
}

Result<json::Value> show_browser_window_command(App& app, std::uint64_t id) {
  return null_reply(show_browser_window(app, id));
}

Result<json::Value> hide_browser_window_command(App& app, std::uint64_t id) {
  // Hiding needs the window object itself, so it is looked up here, and a closed browser fails
  // before the media pause.
  auto window = TRY(browser_window_by_id(app, id));
  return null_reply(hide_browser_window(app, id, *window));
}

Result<json::Value> close_browser_window_command(App& app, std::uint64_t id) {
  return null_reply(close_browser_window(app, id));
}

// Show-all answers like the single commands do: null, or the helper's error text.
Result<json::Value> show_all_browser_windows_command(App& app) { return null_reply(show_all_browser_windows(app)); }

Result<json::Value> hide_all_browser_windows_command(App& app) { return null_reply(hide_all_browser_windows(app)); }

// Unlike the per-id close, this stops at the first failing browser and reports only that error.
Result<json::Value> close_all_browser_windows_command(App& app) {
  return null_reply(close_all_browser_windows(app));
}

}  // namespace wispane
