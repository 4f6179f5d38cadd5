/*
 * Places browser windows on screen and shows the main or the browser windows.
 * show_browser_on_cursor_screen checks that the browser has a saved record, resets its auto-hide
 * pointer flag, marks it last active, and, when the pointer's monitor is known, asks
 * center_in_monitor for a target rectangle and applies its size and then its position before
 * showing, unminimising and focusing. center_in_monitor clamps a window that is already on that
 * monitor into its work area and centres one that comes from elsewhere. fit_rect_to_monitors picks
 * the work area that overlaps the window most, with three fallbacks, then shrinks and clamps the
 * window into it. Sums run in 64 bits so edge coordinates cannot overflow 32.
 */
#include "window/placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "browser/manager.h"
#include "window/state.h"
#include "window/visibility.h"

namespace wispane {

namespace {

// The smaller of the two lengths, but never 0: a window keeps at least one pixel.
std::uint32_t fitted_length(std::uint32_t area, std::uint32_t window) {
  // Example: an 800-pixel area and a 1000-pixel window give 800; a window of 0 gives 1.
  return std::max<std::uint32_t>(std::min(area, window), 1);
}

// The start of a span of `length` inside [start, start + extent): where it was
// when it fits, pushed back in when it sticks out past the far end, and at the
// near end when it starts before it or is as long as the area.
std::int32_t fitted_start(std::int32_t area_start, std::uint32_t area_extent, std::int32_t start,
                          std::uint32_t length) {
  // `last` is the furthest start that keeps the span inside. Example: area 0 with extent 1920 and
  // length 800 give 1120; a start of 1500 becomes 1120, a start of -50 becomes 0. When length
  // equals extent, `last` is area_start, so any start lands there.
  const std::int64_t last = std::int64_t{area_start} + area_extent - length;
  const std::int64_t placed =
      std::min(std::max(last, std::int64_t{area_start}), std::max(std::int64_t{start}, std::int64_t{area_start}));
  return static_cast<std::int32_t>(placed);
}

// Length of the intersection of two half-open spans, 0 when they are apart. Example: [0, 100) and
// [80, 130) give 100 - 80 = 20.
std::int64_t overlap_length(std::int32_t a_start, std::uint32_t a_extent, std::int32_t b_start,
                            std::uint32_t b_extent) {
  const std::int64_t length = std::min(std::int64_t{a_start} + a_extent, std::int64_t{b_start} + b_extent) -
                              std::max(std::int64_t{a_start}, std::int64_t{b_start});
  return std::max<std::int64_t>(length, 0);
}

// Example: an area at 1920 that is 1920 wide and a length of 800 give 1920 + 560 = 2480. Only the
// upper bound of int32 is capped.
std::int32_t centred_start(std::int32_t area_start, std::uint32_t area_extent, std::uint32_t length) {
  const std::int64_t start = std::int64_t{area_start} + (std::int64_t{area_extent} - length) / 2;
  return static_cast<std::int32_t>(std::min<std::int64_t>(start, std::numeric_limits<std::int32_t>::max()));
}

std::string with_detail(std::string_view text, const std::string& detail) { return std::string(text) + detail; }

}  // namespace

// Uses a single snapshot: the requested id when a saved record has it, otherwise the first record
// in snapshot order, otherwise an error.
Result<std::uint64_t> resolve_target_browser(App& app, std::uint64_t requested) {
  const std::vector<WindowRecord> records = TRY(window_state_snapshot(app.state<WindowStateStore>()));
  for (const WindowRecord& record : records)
    if (record.id == requested) return requested;
  if (!records.empty()) return records.front().id;
  return Error{std::string(kNoBrowserWindowText)};
}

// The window is found by the label built from the id, so a browser whose window has closed answers
// the closed-browser error.
Result<std::shared_ptr<Window>> browser_window_by_id(App& app, std::uint64_t id) {
  auto window = app.window(make_browser_labels(id).window_label);
  if (!window) return Error{std::string(kBrowserClosedText)};
  return window;
}

// Fails before touching any visibility state when the id has no saved record.
Status show_browser_on_cursor_screen(App& app, std::uint64_t id, Window& window) {
  TRY(find_window_state(app.state<WindowStateStore>(), id));
  auto& visibility = app.state<VisibilityController>();
  // Auto-hide now waits for the pointer to enter the window before a leave
  // counts; both changes stand even when a later step fails.
  reset_pointer_entered(visibility, id);
  visibility.last_active_browser.exchange(id);

  // Both reads can fail, and monitor_at can also succeed with no monitor; in that case placement
  // is skipped and the window is only shown.
  auto cursor = app.cursor_position();
  if (!cursor) return Error{with_detail("读取鼠标所在屏幕失败：", cursor.error())};
  auto pointer_monitor = app.monitor_at(*cursor);
  if (!pointer_monitor) return Error{with_detail("定位鼠标所在屏幕失败：", pointer_monitor.error())};

  if (*pointer_monitor) {
    auto window_monitor = window.current_monitor();
    if (!window_monitor) return Error{with_detail("读取窗口所在屏幕失败：", window_monitor.error())};
    // A window whose current monitor cannot be named counts as being on another monitor, so it is
    // centred.
    const SameMonitor same =
        *window_monitor && (*window_monitor)->same_monitor(**pointer_monitor) ? SameMonitor::Yes : SameMonitor::No;
    const PhysicalPosition position = TRY(window.outer_position());
    const PhysicalSize size = TRY(window.outer_size());
    const PhysicalRect target = center_in_monitor({position.x, position.y, size.width, size.height},
                                                  (*pointer_monitor)->work_area, same);
    // Each setter runs only when its values changed; the size goes first, so the position computed
    // for the new size is the last thing applied.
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

  // Each step stops the rest on failure, so a window can end up shown but not focused.
  TRY(window.show());
  TRY(window.unminimize());
  return window.set_focus();
}

// Windows without a live window are skipped, but the first failure on a live one ends the loop and
// leaves later windows as they were.
Status show_all_browser_windows(App& app) {
  const std::vector<WindowRecord> records = TRY(window_state_snapshot(app.state<WindowStateStore>()));
  for (const WindowRecord& record : records) {
    auto window = browser_window_by_id(app, record.id);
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

// On the same monitor the work area is both the only candidate and the preferred area, so the
// window is only shrunk and pushed inside. Otherwise it is shrunk to fit and centred whatever its
// old position.
PhysicalRect center_in_monitor(const PhysicalRect& window, const PhysicalRect& area, SameMonitor same) {
  if (same == SameMonitor::Yes) return fit_rect_to_monitors(window, std::span(&area, 1), area);
  const std::uint32_t width = fitted_length(area.width, window.width);
  const std::uint32_t height = fitted_length(area.height, window.height);
  return {centred_start(area.x, area.width, width), centred_start(area.y, area.height, height), width, height};
}

PhysicalRect fit_rect_to_monitors(const PhysicalRect& window, std::span<const PhysicalRect> areas,
                                  const std::optional<PhysicalRect>& preferred) {
  std::optional<PhysicalRect> target;
  // An area counts only when its overlap reaches kMinMonitorOverlap; `best` starting at 0 lets the
  // first such area win.
  std::int64_t best = 0;
  for (const PhysicalRect& area : areas) {
    const std::int64_t overlap = overlap_length(area.x, area.width, window.x, window.width) *
                                 overlap_length(area.y, area.height, window.y, window.height);
    // `>=`: on equal overlap the later area wins.
    if (overlap >= kMinMonitorOverlap && overlap >= best) {
      best = overlap;
      target = area;
    }
  }
  // Example: a window lying wholly in the gap between two monitors overlaps neither, so it goes to
  // `preferred`, or to the first area when there is none.
  if (!target) target = preferred;
  if (!target && !areas.empty()) target = areas.front();
  // Without any area, a rectangle at the origin at least kFallbackAreaFloor in size and never
  // smaller than the window is used, so only the window's position is clamped.
  if (!target)
    target = PhysicalRect{0, 0, std::max(window.width, kFallbackAreaFloor.width),
                          std::max(window.height, kFallbackAreaFloor.height)};

  const std::uint32_t width = fitted_length(target->width, window.width);
  const std::uint32_t height = fitted_length(target->height, window.height);
  return {fitted_start(target->x, target->width, window.x, width),
          fitted_start(target->y, target->height, window.y, height), width, height};
}

// The areas keep the monitors' order, which decides the first-area fallback and ties in
// fit_rect_to_monitors.
std::vector<PhysicalRect> work_areas_of(const std::vector<Monitor>& monitors) {
  std::vector<PhysicalRect> areas;
  areas.reserve(monitors.size());
  for (const Monitor& monitor : monitors) areas.push_back(monitor.work_area);
  return areas;
}

}  // namespace wispane
