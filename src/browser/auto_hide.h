#pragma once

// Auto-hide: a browser window in hide mode leave hides itself once the pointer,
// having been inside it, leaves it, unless the user is busy in its toolbar or
// has just moved or resized it. This is the bookkeeping shared by the watchers,
// the window events and the toolbar commands, together with the last active
// browser and the program's quitting flag (one instance for the whole run), the
// per-window watcher, and the hiding of one or all windows (media paused first).
//
// The tables have one lock each; nothing here holds two of them at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/clock.h"
#include "base/guarded.h"
#include "base/result.h"

namespace wispane {

class App;
class WebView;
class Window;

class VisibilityController {
 public:
  using SuppressionDeadlines = std::unordered_map<std::uint64_t, MonotonicClock::Duration>;
  using PointerEnteredFlags = std::unordered_map<std::uint64_t, bool>;
  // A browser has an entry only while its set is non-empty.
  using InteractionSources = std::unordered_map<std::uint64_t, std::set<std::string>>;
  using ParkedWatchers = std::unordered_set<std::uint64_t>;
  // A browser window that had the keyboard focus hid: the window manager hands
  // the focus on by itself, and the next browser window to get it before
  // `until` (on the controller's clock) got it from the desktop, not from the
  // user. `hidden` is 0 while no hand-over is expected.
  struct FocusHandover {
    std::uint64_t hidden = 0;
    MonotonicClock::Duration until{};
  };

  // `clock` gives the instants of the suppression deadlines; tests pass a
  // ManualClock. It must outlive the controller.
  explicit VisibilityController(const MonotonicClock& clock = system_monotonic_clock())
      : suppress_until("自动隐藏抑制状态不可用"),
        pointer_entered("指针进入状态不可用"),
        interaction_sources("交互抑制状态不可用"),
        parked_watchers("自动隐藏观察状态不可用"),
        resting_watchers("自动隐藏观察状态不可用"),
        pointer_settled_inside("指针进入状态不可用"),
        focus_handover("窗口焦点状态不可用"),
        m_clock(clock) {}
  VisibilityController(const VisibilityController&) = delete;
  VisibilityController& operator=(const VisibilityController&) = delete;

  // The browser last built, shown on the mouse's screen, focused by the user or
  // given input; 0 is none. Not cleared when that browser goes.
  std::atomic<std::uint64_t> last_active_browser{0};
  Guarded<SuppressionDeadlines> suppress_until;
  Guarded<PointerEnteredFlags> pointer_entered;
  Guarded<InteractionSources> interaction_sources;
  // The browsers whose watcher sleeps until its window is switched to leave: a
  // window in mode none has nothing to watch, so it costs no wake-up at all.
  Guarded<ParkedWatchers> parked_watchers;
  // The browsers whose watcher, in mode leave, rests because its last look found
  // nothing that could change before the pointer crosses the window's outline or
  // the window is shown, moved or resized; those events wake it. Only the main
  // thread adds to it (at the end of a look) and takes from it.
  Guarded<ParkedWatchers> resting_watchers;
  // The browsers the pointer came into with no grab in play and has not left
  // since, as the window's crossing events tell (main thread only).
  Guarded<ParkedWatchers> pointer_settled_inside;
  // The browser whose window has the keyboard focus, as its window's events
  // tell; 0 when none has.
  std::atomic<std::uint64_t> focused_browser{0};
  Guarded<FocusHandover> focus_handover;
  // Set once the program has decided to end; never cleared.
  std::atomic<bool> quitting{false};

  const MonotonicClock& clock() const { return m_clock; }

 private:
  const MonotonicClock& m_clock;
};

// How often a watcher looks at its window.
inline constexpr std::chrono::milliseconds kAutoHidePeriod{100};

// How long a move, resize or drag holds auto-hide off.
inline constexpr MonotonicClock::Duration kAutoHideSuppression = std::chrono::milliseconds(750);

// Pauses every audio and video element of a page; each element's failure is swallowed.
inline constexpr std::string_view kMediaPauseScript =
    "(() => { for (const media of document.querySelectorAll('audio,video')) { try { media.pause(); } catch (_) {} "
    "} })();";

// The pointer has not been inside the window since it was last shown. Does
// nothing when the lock is unusable.
void reset_pointer_entered(VisibilityController& controller, std::uint64_t id);

// The pointer has been inside the window. Does nothing when the lock is unusable.
void mark_pointer_entered(VisibilityController& controller, std::uint64_t id);

// Holds auto-hide off until now + 750 ms on the controller's clock, replacing
// an earlier deadline. Does nothing when the lock is unusable.
void suppress_auto_hide(VisibilityController& controller, std::uint64_t id);
// The same with the instant taken from `clock`.
void suppress_auto_hide(VisibilityController& controller, std::uint64_t id, const MonotonicClock& clock);

// How long after a focused browser window hid a focus that another browser
// window gets counts as the window manager's hand-over. The desktop hands the
// focus on at once; the margin is for a busy main loop.
inline constexpr MonotonicClock::Duration kFocusHandoverWindow = std::chrono::seconds(2);

// A browser window got the keyboard focus. It becomes the last active browser
// unless the focus is the window manager's hand-over after another browser
// window hid with the focus (the window that hid stays the one the shortcut
// and a second launch bring back), or the focus came back to the window that
// held it while a keyboard grab took the keys. A poisoned hand-over lock
// counts as no hand-over.
void note_browser_focused(VisibilityController& controller, std::uint64_t id);
// The browser window lost the keyboard focus; while the desktop keeps it as
// its active window (a keyboard grab has the keys) it still counts as focused.
void note_browser_focus_lost(VisibilityController& controller, std::uint64_t id, bool desktop_keeps_active);
// The user pressed a button or typed in the browser window: it becomes the
// last active browser, whatever gave it the focus.
void note_browser_input(VisibilityController& controller, std::uint64_t id);

// Removes the browser's interaction sources; the caller holds their lock.
void clear_interaction_sources(VisibilityController::InteractionSources& sources, std::uint64_t id);

// Follows a crossing event of the window's outline (main thread): whether the
// pointer is now inside with no grab in play.
void note_pointer_crossing(VisibilityController& controller, std::uint64_t id, bool settled_inside);

// Removes the browser from the tables (and its parked watcher), each under its
// own lock, one after the other; a table whose lock is unusable is skipped.
void forget_browser_visibility(VisibilityController& controller, std::uint64_t id);

// Queues the media pause script in a content page; its result is not awaited.
Status pause_media_script(WebView& content);

// The auto-hide watcher of one browser window, started once per window on the
// asynchronous runtime and never awaited. Every 100 ms (the first look 100 ms
// after the start) it decides whether to hide the window; it ends by itself
// when the program quits, the window's saved record goes or the window is gone.
// Each look is a timed task of its own, so a watcher holds no thread between looks.
// While the window's mode is none the watcher is parked: it takes no look until
// wake_auto_hide_watcher is called after a switch to leave.
void run_auto_hide_watcher(App& app, std::uint64_t id);

// Starts a parked or resting watcher again, its next look 100 ms from now; does
// nothing for a watcher that is looking. Called after the window's mode was set.
void wake_auto_hide_watcher(App& app, std::uint64_t id);

// Starts a resting watcher again, its next look 100 ms from now (a parked one
// stays parked). Called on the window's crossing, show, move and resize events.
void wake_resting_auto_hide_watcher(App& app, std::uint64_t id);

enum class WatcherStep { Continue, End, Park, Rest };

// One look of the watcher (the steps after its sleep); answers whether it goes
// on, ends, parks because the mode is none (it is then in parked_watchers), or
// rests (in resting_watchers) because in mode leave nothing can be decided
// until an event of its window: the window is hidden; or the pointer is outside
// and has not come in since the window was shown; or it is inside and the
// crossing events follow it, so its going out will be told.
WatcherStep auto_hide_tick(App& app, std::uint64_t id);

// Pauses the page's media (a failure is written as
// "MEDIA_PAUSE_BEFORE_HIDE_ERROR id={} error={}" and the hiding goes on), then
// hides the outer window; the framework's text when the hide fails.
Status hide_browser_window(App& app, std::uint64_t id, Window& window);

// Hides every saved browser window whose outer window exists, in ascending id
// order; the first failure ends the loop and is the answer.
Status hide_all_browser_windows(App& app);

}  // namespace wispane
