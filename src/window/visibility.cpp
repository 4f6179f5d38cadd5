/*
 * Runs auto-hide for browser windows from the per-browser state in VisibilityController's three
 * guarded tables. Each browser's watcher reschedules itself every kAutoHidePeriod on the runtime.
 * A tick hides the window only when its mode is not none, it is visible, the pointer has entered
 * and then left, no interaction source is active and no suppression deadline is pending. Hiding
 * first queues a script that pauses the page's media. forget_browser_visibility removes a closed
 * browser from all three tables.
 */
#include "window/visibility.h"

#include <string>
#include <vector>

#include "base/diag.h"
#include "base/runtime/runtime.h"
#include "browser/manager.h"
#include "platform/app.h"
#include "platform/webview.h"
#include "window/placement.h"
#include "window/state.h"

namespace wispane {

namespace {

// Whether the pointer is over the window's outer frame (right and bottom edges
// outside). What cannot be read counts as inside: better a window that stays
// than one that vanishes under the user's hand.
bool pointer_inside(App& app, Window& window) {
  auto pointer = app.cursor_position();
  if (!pointer) return true;
  auto position = window.outer_position();
  if (!position) return true;
  auto size = window.outer_size();
  if (!size) return true;
  const double px = pointer->x, py = pointer->y;
  const double x = position->x, y = position->y;
  // Half-open bounds: with x 100 and width 200, a pointer at 299 is inside and one at 300 is not.
  return x <= px && px < x + size->width && y <= py && py < y + size->height;
}

// A missing entry or an unusable lock gives false, and the tick then keeps the window.
bool pointer_has_entered(VisibilityController& controller, std::uint64_t id) {
  auto flags = controller.pointer_entered.lock();
  if (!flags) return false;
  auto found = (*flags)->find(id);
  return found != (*flags)->end() && found->second;
}

// A poisoned lock counts as no active source: the sources only ever hold a
// hide back, so losing them must not keep a window on screen for good.
bool has_interaction_sources(VisibilityController& controller, std::uint64_t id) {
  auto sources = controller.interaction_sources.lock();
  return sources && (*sources)->contains(id);
}

// Drops the expired deadlines of every browser on the way.
bool is_suppressed(VisibilityController& controller, std::uint64_t id, MonotonicClock::Duration now) {
  auto deadlines = controller.suppress_until.lock();
  if (!deadlines) return false;
  // Example: with now at 10 s, a deadline of exactly 10 s is already expired and is removed along
  // with any other browser's older ones.
  std::erase_if(**deadlines, [now](const auto& entry) { return entry.second <= now; });
  return (*deadlines)->contains(id);
}

}  // namespace

// Creates the entry when the browser has none yet.
void reset_pointer_entered(VisibilityController& controller, std::uint64_t id) {
  if (auto flags = controller.pointer_entered.lock()) (**flags)[id] = false;
}

void mark_pointer_entered(VisibilityController& controller, std::uint64_t id) {
  if (auto flags = controller.pointer_entered.lock()) (**flags)[id] = true;
}

void suppress_auto_hide(VisibilityController& controller, std::uint64_t id) {
  suppress_auto_hide(controller, id, controller.clock());
}

void suppress_auto_hide(VisibilityController& controller, std::uint64_t id, const MonotonicClock& clock) {
  if (auto deadlines = controller.suppress_until.lock()) (**deadlines)[id] = clock.now() + kAutoHideSuppression;
}

void clear_interaction_sources(VisibilityController::InteractionSources& sources, std::uint64_t id) {
  sources.erase(id);
}

void forget_browser_visibility(VisibilityController& controller, std::uint64_t id) {
  if (auto deadlines = controller.suppress_until.lock()) (*deadlines)->erase(id);
  if (auto flags = controller.pointer_entered.lock()) (*flags)->erase(id);
  if (auto sources = controller.interaction_sources.lock()) clear_interaction_sources(**sources, id);
}

Status pause_media_script(WebView& content) { return content.eval(std::string(kMediaPauseScript)); }

// Only the tick that answers Continue schedules the next one, so each watcher has at most one
// pending task. The task holds `app` by reference.
void run_auto_hide_watcher(App& app, std::uint64_t id) {
  app.state<Runtime>().spawn_after(kAutoHidePeriod, Task([&app, id] {
    if (auto_hide_tick(app, id) == WatcherStep::Continue) run_auto_hide_watcher(app, id);
  }));
}

WatcherStep auto_hide_tick(App& app, std::uint64_t id) {
  auto& visibility = app.state<VisibilityController>();
  // The three end conditions are checked on every tick, so a closed window or a quitting program
  // stops the chain at the next period.
  if (visibility.quitting.load()) return WatcherStep::End;
  auto record = find_window_state(app.state<WindowStateStore>(), id);
  if (!record) return WatcherStep::End;
  auto window = browser_window_by_id(app, id);
  if (!window) return WatcherStep::End;

  const MonotonicClock::Duration now = visibility.clock().now();
  const bool inside = pointer_inside(app, **window);
  // Marked before the hide-mode test, so the flag follows the pointer even while auto-hide is off.
  if (inside) mark_pointer_entered(visibility, id);
  if (record->hide_mode == HideMode::none) return WatcherStep::Continue;

  auto visible = (*window)->is_visible();
  // A visibility read that fails is treated like a hidden window: no hide, and the watching goes
  // on.
  if (!visible || !*visible) return WatcherStep::Continue;
  // One table at a time, each lock released before the next is taken.
  if (!pointer_has_entered(visibility, id)) return WatcherStep::Continue;
  if (has_interaction_sources(visibility, id)) return WatcherStep::Continue;
  // Asked even while the pointer is inside, so expired deadlines are swept on every tick that gets
  // this far.
  const bool suppressed = is_suppressed(visibility, id, now);
  if (inside || suppressed) return WatcherStep::Continue;

  // A failed hide is logged and the watcher keeps running, so the next tick tries again.
  if (Status hidden = hide_browser_window(app, id, **window); !hidden)
    diag_for_browser("AUTO_HIDE_ERROR", id, hidden.error());
  return WatcherStep::Continue;
}

Status hide_browser_window(App& app, std::uint64_t id, Window& window) {
  const BrowserLabels labels = make_browser_labels(id);
  // A missing content view or a failed pause does not stop the hide.
  if (auto content = app.webview(labels.content_label)) {
    if (Status paused = pause_media_script(*content); !paused)
      diag_for_browser("MEDIA_PAUSE_BEFORE_HIDE_ERROR", id, paused.error());
  }
  return window.hide();
}

// The first failed hide stops the loop, so later windows stay visible.
Status hide_all_browser_windows(App& app) {
  const std::vector<WindowRecord> records = TRY(window_state_snapshot(app.state<WindowStateStore>()));
  for (const WindowRecord& record : records) {
    auto window = browser_window_by_id(app, record.id);
    if (!window) continue;
    TRY(hide_browser_window(app, record.id, **window));
  }
  return ok();
}

}  // namespace wispane
