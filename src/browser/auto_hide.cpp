#include "browser/auto_hide.h"

#include <string>
#include <utility>
#include <vector>

#include "base/diag.h"
#include "base/runtime/runtime.h"
#include "browser/registry.h"
#include "browser/webview_ops.h"
#include "browser/window_state.h"
#include "platform/app.h"
#include "platform/webview.h"

namespace wispane {

namespace {

// Whether the pointer is over the window's outer frame (right and bottom edges
// outside). What cannot be read counts as inside: better a window that stays
// than one that vanishes under the user's hand. Runs on the main thread.
bool pointer_inside(App& app, Window& window) {
  auto pointer = app.cursor_position();
  if (!pointer) return true;
  auto position = window.outer_position();
  if (!position) return true;
  auto size = window.outer_size();
  if (!size) return true;
  const double px = pointer->x, py = pointer->y;
  const double x = position->x, y = position->y;
  return x <= px && px < x + size->width && y <= py && py < y + size->height;
}

struct PointerLook {
  bool inside = true;
  bool visible = false;  // false also when the query failed
  bool rests = false;    // the watcher was put to rest
};

bool pointer_has_entered(VisibilityController& controller, std::uint64_t id);

bool is_settled_inside(VisibilityController& controller, std::uint64_t id) {
  auto settled = controller.pointer_settled_inside.lock();
  return settled && (*settled)->contains(id);
}

// Whether the look leaves nothing to decide until an event of the window, and
// if so the watcher rests. On the main thread, where the events are handled, so
// an event either comes before this (and this look saw its effect) or finds the
// watcher resting and wakes it.
bool rest_if_nothing_to_decide(VisibilityController& controller, std::uint64_t id, const PointerLook& look) {
  const bool nothing_to_decide = !look.visible || (look.inside ? is_settled_inside(controller, id)
                                                               : !pointer_has_entered(controller, id));
  if (!nothing_to_decide) return false;
  auto resting = controller.resting_watchers.lock();
  if (!resting) return false;
  (*resting)->insert(id);
  return true;
}

// The pointer and the window as one visit of the main thread: the four
// queries answered in one go, instead of four waits for the main loop. A
// pointer inside marks the window as entered. In mode leave the watcher may
// rest at the end of the visit.
PointerLook look_at_pointer(App& app, Window& window, std::uint64_t id, bool may_rest) {
  auto& controller = app.state<VisibilityController>();
  auto look = app.call_on_main([&app, &window, &controller, id, may_rest] {
    PointerLook seen;
    seen.inside = pointer_inside(app, window);
    auto visible = window.is_visible();
    seen.visible = visible && *visible;
    if (seen.inside) mark_pointer_entered(controller, id);
    if (may_rest) seen.rests = rest_if_nothing_to_decide(controller, id, seen);
    return seen;
  });
  return look ? *look : PointerLook{};
}

// Parks the watcher when the mode is still none. The mode is read again under
// the parked lock, so a switch to leave in between is never missed: either this
// read sees leave, or the switch's wake finds the watcher parked. A poisoned
// lock keeps the watcher looking, as it did before it could park.
bool park_if_mode_none(App& app, std::uint64_t id) {
  auto parked = app.state<VisibilityController>().parked_watchers.lock();
  if (!parked) return false;
  auto record = find_window_state(app.state<WindowStateStore>(), id);
  if (!record || record->hide_mode != HideMode::none) return false;
  (*parked)->insert(id);
  return true;
}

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
  std::erase_if(**deadlines, [now](const auto& entry) { return entry.second <= now; });
  return (*deadlines)->contains(id);
}

}  // namespace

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

void note_browser_focused(VisibilityController& controller, std::uint64_t id) {
  // Back on the window that had it before a keyboard grab: nobody chose it anew.
  if (controller.focused_browser.exchange(id) == id) return;
  if (auto handover = controller.focus_handover.lock()) {
    const VisibilityController::FocusHandover expected = std::exchange(**handover, {});
    // The window that hid, shown again, is no hand-over: that expectation is
    // left for the focus still to come to another window.
    if (expected.hidden == id) {
      **handover = expected;
    } else if (expected.hidden != 0 && controller.clock().now() < expected.until) {
      return;
    }
  }
  controller.last_active_browser.exchange(id);
}

void note_browser_focus_lost(VisibilityController& controller, std::uint64_t id, bool desktop_keeps_active) {
  if (desktop_keeps_active) return;
  std::uint64_t focused = id;
  controller.focused_browser.compare_exchange_strong(focused, 0);
}

void note_browser_input(VisibilityController& controller, std::uint64_t id) {
  if (auto handover = controller.focus_handover.lock()) **handover = {};
  controller.last_active_browser.exchange(id);
}

void clear_interaction_sources(VisibilityController::InteractionSources& sources, std::uint64_t id) {
  sources.erase(id);
}

void note_pointer_crossing(VisibilityController& controller, std::uint64_t id, bool settled_inside) {
  auto settled = controller.pointer_settled_inside.lock();
  if (!settled) return;
  if (settled_inside) {
    (*settled)->insert(id);
  } else {
    (*settled)->erase(id);
  }
}

void forget_browser_visibility(VisibilityController& controller, std::uint64_t id) {
  if (auto deadlines = controller.suppress_until.lock()) (*deadlines)->erase(id);
  if (auto flags = controller.pointer_entered.lock()) (*flags)->erase(id);
  if (auto sources = controller.interaction_sources.lock()) clear_interaction_sources(**sources, id);
  if (auto parked = controller.parked_watchers.lock()) (*parked)->erase(id);
  if (auto resting = controller.resting_watchers.lock()) (*resting)->erase(id);
  if (auto settled = controller.pointer_settled_inside.lock()) (*settled)->erase(id);
}

Status pause_media_script(WebView& content) { return content.eval(std::string(kMediaPauseScript)); }

void run_auto_hide_watcher(App& app, std::uint64_t id) {
  app.state<Runtime>().spawn_after(kAutoHidePeriod, Task([&app, id] {
    if (auto_hide_tick(app, id) == WatcherStep::Continue) run_auto_hide_watcher(app, id);
  }));
}

void wake_auto_hide_watcher(App& app, std::uint64_t id) {
  bool was_parked = false;
  if (auto parked = app.state<VisibilityController>().parked_watchers.lock()) was_parked = (*parked)->erase(id) > 0;
  if (was_parked) return run_auto_hide_watcher(app, id);
  wake_resting_auto_hide_watcher(app, id);
}

void wake_resting_auto_hide_watcher(App& app, std::uint64_t id) {
  bool was_resting = false;
  if (auto resting = app.state<VisibilityController>().resting_watchers.lock())
    was_resting = (*resting)->erase(id) > 0;
  if (was_resting) run_auto_hide_watcher(app, id);
}

WatcherStep auto_hide_tick(App& app, std::uint64_t id) {
  auto& visibility = app.state<VisibilityController>();
  if (visibility.quitting.load()) return WatcherStep::End;
  auto record = find_window_state(app.state<WindowStateStore>(), id);
  if (!record) return WatcherStep::End;
  auto window = browser_window_by_id(app, id);
  if (!window) return WatcherStep::End;
  // In mode none nothing is decided, and whether the pointer was inside meanwhile
  // matters to nobody: the switch to leave marks the window as entered itself.
  if (record->hide_mode == HideMode::none && park_if_mode_none(app, id)) return WatcherStep::Park;

  const MonotonicClock::Duration now = visibility.clock().now();
  const PointerLook look = look_at_pointer(app, **window, id, record->hide_mode == HideMode::leave);
  if (look.rests) return WatcherStep::Rest;
  if (record->hide_mode == HideMode::none) return WatcherStep::Continue;

  if (!look.visible) return WatcherStep::Continue;
  // One table at a time, each lock released before the next is taken.
  if (!pointer_has_entered(visibility, id)) return WatcherStep::Continue;
  if (has_interaction_sources(visibility, id)) return WatcherStep::Continue;
  const bool suppressed = is_suppressed(visibility, id, now);
  if (look.inside || suppressed) return WatcherStep::Continue;

  if (Status hidden = hide_browser_window(app, id, **window); !hidden)
    diag_for_browser("AUTO_HIDE_ERROR", id, hidden.error());
  return WatcherStep::Continue;
}

Status hide_browser_window(App& app, std::uint64_t id, Window& window) {
  const BrowserLabels labels = make_browser_labels(id);
  if (auto content = app.webview(labels.content_label)) {
    if (Status paused = pause_media_script(*content); !paused)
      diag_for_browser("MEDIA_PAUSE_BEFORE_HIDE_ERROR", id, paused.error());
  }
  auto& controller = app.state<VisibilityController>();
  // Expected before the hide: the desktop may hand the focus on before the
  // hide has even answered.
  const bool had_focus = controller.focused_browser.load() == id;
  if (had_focus) {
    if (auto handover = controller.focus_handover.lock())
      **handover = {id, controller.clock().now() + kFocusHandoverWindow};
  }
  Status hidden = window.hide();
  if (!hidden && had_focus) {
    if (auto handover = controller.focus_handover.lock()) **handover = {};
  }
  return hidden;
}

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
