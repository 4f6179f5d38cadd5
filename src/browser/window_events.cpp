#include "browser/window_events.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/diag.h"
#include "base/runtime/runtime.h"
#include "browser/auto_hide.h"
#include "browser/layout.h"
#include "browser/window_state.h"
#include "storage/store.h"

namespace wispane {

namespace {

constexpr std::string_view kRecordMissingText = "找不到窗口状态";
constexpr std::string_view kWindowGoneText = "当前浏览窗口已关闭";

Status store_geometry(WindowStateStore& store, std::uint64_t id, PhysicalPosition position, PhysicalSize size) {
  auto records = TRY(store.lock_window_states());
  auto record = records->find(id);
  if (record == records->end()) return Error{std::string(kRecordMissingText)};
  record->second.x = position.x;
  record->second.y = position.y;
  record->second.width = size.width;
  record->second.height = size.height;
  return ok();
}

// Removes the record and writes the file; when the write fails the record is
// put back in memory (the file was left as it was).
Status remove_saved_record(WindowStateStore& store, const WindowRecord& saved) {
  {
    auto records = TRY(store.lock_window_states());
    records->erase(saved.id);
  }
  Status saved_state = save_window_state(store);
  if (saved_state) return ok();
  auto records = TRY(store.lock_window_states());
  records->insert_or_assign(saved.id, saved);
  return saved_state;
}

void relayout_and_record(App& app, const BrowserLabels& labels, Window& window, PhysicalSize inner_size) {
  const std::uint64_t id = labels.browser_id;
  suppress_auto_hide(app.state<VisibilityController>(), id);
  const ToolbarState toolbar =
      is_toolbar_expanded(app.state<BrowserManager>(), id) ? ToolbarState::Expanded : ToolbarState::Collapsed;
  (void)layout_browser_children(app, labels, window, inner_size, toolbar);
  record_window_geometry(app, id, window);
}

}  // namespace

void on_browser_window_event(App& app, const BrowserLabels& labels, Window& window, WindowEvent& event) {
  const std::uint64_t id = labels.browser_id;
  auto& visibility = app.state<VisibilityController>();
  switch (event.kind) {
    case WindowEventKind::Moved:
      suppress_auto_hide(visibility, id);
      record_window_geometry(app, id, window);
      wake_resting_auto_hide_watcher(app, id);
      break;
    case WindowEventKind::Resized:
    case WindowEventKind::ScaleFactorChanged:
      relayout_and_record(app, labels, window, event.inner_size);
      wake_resting_auto_hide_watcher(app, id);
      break;
    case WindowEventKind::PointerCrossed:
      note_pointer_crossing(visibility, id, event.pointer_settled_inside);
      wake_resting_auto_hide_watcher(app, id);
      break;
    case WindowEventKind::Shown:
      wake_resting_auto_hide_watcher(app, id);
      break;
    case WindowEventKind::CloseRequested: {
      // While quitting the window closes the ordinary way and keeps its record.
      if (visibility.quitting.load()) break;
      event.prevent_close();
      if (Status closed = close_browser_window(app, id); !closed) diag_for_browser("BROWSER_CLOSE_ERROR", id, closed.error());
      break;
    }
    case WindowEventKind::Destroyed:
      forget_browser_visibility(visibility, id);
      unregister_browser(app.state<BrowserManager>(), id);
      apply_last_window_rule(app);
      break;
    case WindowEventKind::Focused:
      note_browser_focused(visibility, id);
      break;
    case WindowEventKind::FocusLost:
      note_browser_focus_lost(visibility, id, event.desktop_keeps_active);
      if (auto sources = visibility.interaction_sources.lock()) clear_interaction_sources(**sources, id);
      break;
    case WindowEventKind::UserInput:
      note_browser_input(visibility, id);
      break;
  }
}

void record_window_geometry(App& app, std::uint64_t id, Window& window) {
  // A page shown full screen covers the whole monitor: that place is not the
  // window's, and a window that came back there at the next start would cover
  // the desktop with no page left full screen to leave. The window keeps the
  // place it had, and records its own again once the page leaves.
  if (window.is_full_screen().value_or(false)) return;
  auto position = window.outer_position();
  if (!position) return;
  auto size = window.inner_size();
  if (!size) return;
  auto& store = app.state<WindowStateStore>();
  Status recorded = store_geometry(store, id, *position, *size);
  if (recorded) recorded = schedule_window_state_save(app.state<Runtime>(), store, id);
  if (!recorded) diag_for_browser("WINDOW_STATE_GEOMETRY_ERROR", id, recorded.error());
}

Status close_browser_window(App& app, std::uint64_t id) {
  WISPANE_CHECK(app.is_main_thread(), "close_browser_window runs on the main thread");
  auto& manager = app.state<BrowserManager>();
  auto& store = app.state<WindowStateStore>();
  const BrowserLabels labels = TRY(find_browser_entry(manager, id));
  const WindowRecord saved = TRY(find_window_state(store, id));
  // While exiting the record stays, so that the window comes back next time.
  if (!store.is_exiting()) TRY(remove_saved_record(store, saved));

  if (auto content = app.webview(labels.content_label)) {
    if (Status paused = pause_media_script(*content); !paused)
      diag_for_browser("MEDIA_PAUSE_BEFORE_CLOSE_ERROR", id, paused.error());
  }
  std::vector<std::shared_ptr<WebView>> children;
  for (const std::string* label : {&labels.content_label, &labels.resize_west_label, &labels.resize_east_label,
                                   &labels.resize_south_label, &labels.toolbar_label}) {
    if (auto view = app.webview(*label)) children.push_back(std::move(view));
  }

  auto window = app.window(labels.window_label);
  Status destroyed = window ? window->destroy() : Status(Error{std::string(kWindowGoneText)});
  if (!destroyed) {
    Status restored = upsert_window_state(store, saved);
    if (restored) return destroyed;
    return Error{"关闭窗口失败：" + destroyed.error() + "；恢复窗口记录失败：" + restored.error()};
  }

  for (const auto& child : children) {
    // NOTE: on this framework a window's web views go with it; a child that the
    // framework no longer lists was closed with its window, not left open.
    if (app.webview(child->label()) != child) continue;
    if (Status closed = child->close(); !closed)
      diag_fields("BROWSER_CHILD_CLOSE_ERROR",
                  {{"id", std::to_string(id)}, {"label", child->label()}, {"error", closed.error()}});
  }
  unregister_browser(manager, id);
  forget_browser_visibility(app.state<VisibilityController>(), id);
  return ok();
}

void apply_last_window_rule(App& app) {
  auto settings = read_app_settings(app.state<AppDataStore>());
  if (!settings || settings->keep_running_after_last_window) return;
  auto left = list_browser_entries(app.state<BrowserManager>());
  if (!left || !left->empty()) return;
  app.state<VisibilityController>().quitting.exchange(true);
  app.state<ProgramExit>().exit_app(app);
}

}  // namespace wispane
