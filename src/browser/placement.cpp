/*
 * Picks the browser a command acts on from the WindowStateStore snapshot and brings windows to the
 * user. A browser is first marked in the shared VisibilityController, then placed on the monitor
 * under the mouse, then shown, un-minimised and focused. The show-all path repeats this per saved
 * record, and the launcher gets only the last three steps.
 */
#include "browser/placement.h"

#include <cstdint>
#include <string>

#include "browser/auto_hide.h"
#include "browser/registry.h"
#include "browser/webview_ops.h"
#include "browser/window_state.h"

namespace wispane {

namespace {

std::string with_detail(std::string_view text, const std::string& detail) { return std::string(text) + detail; }

}  // namespace

Result<std::uint64_t> resolve_target_browser(App& app, std::uint64_t requested) {
  const std::vector<WindowRecord> records = TRY(window_state_snapshot(app.state<WindowStateStore>()));
  // Example: a snapshot holding 2 and 7 answers 7 for a request of 7, and 2 (the snapshot's first
  // record) for a request of 9.
  for (const WindowRecord& record : records)
    if (record.id == requested) return requested;
  if (!records.empty()) return records.front().id;
  return Error{std::string(kNoBrowserWindowText)};
}

Status show_browser_on_cursor_screen(App& app, std::uint64_t id, Window& window) {
  // An id without a saved record fails here, before the visibility state below is touched.
  TRY(find_window_state(app.state<WindowStateStore>(), id));
  auto& visibility = app.state<VisibilityController>();
  // Auto-hide now waits for the pointer to enter the window before a leave
  // counts; both changes stand even when a later step fails.
  reset_pointer_entered(visibility, id);
  visibility.last_active_browser.exchange(id);

  auto cursor = app.cursor_position();
  if (!cursor) return Error{with_detail("读取鼠标所在屏幕失败：", cursor.error())};
  auto pointer_monitor = app.monitor_at(*cursor);
  if (!pointer_monitor) return Error{with_detail("定位鼠标所在屏幕失败：", pointer_monitor.error())};

  // The optional is empty when the pointer is over no monitor; then placement is skipped and the
  // window is shown where it is.
  if (*pointer_monitor) {
    auto window_monitor = window.current_monitor();
    if (!window_monitor) return Error{with_detail("读取窗口所在屏幕失败：", window_monitor.error())};
    // A window whose monitor is unknown counts as on another monitor, so it is centred.
    const SameMonitor same =
        *window_monitor && (*window_monitor)->same_monitor(**pointer_monitor) ? SameMonitor::Yes : SameMonitor::No;
    const PhysicalPosition position = TRY(window.outer_position());
    const PhysicalSize size = TRY(window.outer_size());
    const PhysicalRect target = center_in_monitor({position.x, position.y, size.width, size.height},
                                                  (*pointer_monitor)->work_area, same);
    // Only a changed size or position is sent to the window.
    if (target.width != size.width || target.height != size.height) {
      // The size setter sets the inner size; browser windows have no frame of
      // their own, so their outer and inner sizes agree.
      if (Status resized = window.set_inner_size({target.width, target.height}); !resized)
        return Error{with_detail("调整当前屏幕窗口尺寸失败：", resized.error())};
    }
    if (target.x != position.x || target.y != position.y) {
      if (Status moved = window.set_outer_position({target.x, target.y}); !moved)
        return Error{with_detail("移动窗口到当前屏幕失败：", moved.error())};
    }
  }

  TRY(window.show());
  TRY(window.unminimize());
  return window.set_focus();
}

Status show_all_browser_windows(App& app) {
  const std::vector<WindowRecord> records = TRY(window_state_snapshot(app.state<WindowStateStore>()));
  for (const WindowRecord& record : records) {
    auto window = browser_window_by_id(app, record.id);
    // A record whose outer window is not found is skipped silently; the first failing window ends
    // the loop, and those already shown stay shown.
    if (!window) continue;
    TRY(show_browser_on_cursor_screen(app, record.id, **window));
  }
  return ok();
}

Status show_main_window(App& app) {
  auto window = app.window("main");
  if (!window) return Error{std::string(kMainWindowGoneText)};
  TRY(window->show());
  TRY(window->unminimize());
  return window->set_focus();
}

}  // namespace wispane
