#pragma once

// The auto-hide bookkeeping shared by the watchers, the window events and the
// toolbar commands, together with the last active browser and the program's
// quitting flag. One instance lives for the whole run.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/clock.h"
#include "base/guarded.h"
#include "base/result.h"

namespace wispane {

class App;
class WebView;

class VisibilityController {
 public:
  using SuppressionDeadlines = std::unordered_map<std::uint64_t, MonotonicClock::Duration>;
  using PointerEnteredFlags = std::unordered_map<std::uint64_t, bool>;
  // A browser has an entry only while its set is non-empty.
  using InteractionSources = std::unordered_map<std::uint64_t, std::set<std::string>>;

  VisibilityController()
      : suppress_until("自动隐藏抑制状态不可用"),
        pointer_entered("指针进入状态不可用"),
        interaction_sources("交互抑制状态不可用") {}
  VisibilityController(const VisibilityController&) = delete;
  VisibilityController& operator=(const VisibilityController&) = delete;

  // The browser last built, shown on the mouse's screen or focused; 0 is none.
  // Not cleared when that browser goes.
  std::atomic<std::uint64_t> last_active_browser{0};
  Guarded<SuppressionDeadlines> suppress_until;
  Guarded<PointerEnteredFlags> pointer_entered;
  Guarded<InteractionSources> interaction_sources;
  // Set once the program has decided to end; never cleared.
  std::atomic<bool> quitting{false};
};

// How long a move, resize or drag holds auto-hide off.
inline constexpr MonotonicClock::Duration kAutoHideSuppression = std::chrono::milliseconds(750);

// Pauses every audio and video element of a page; each element's failure is swallowed.
inline constexpr std::string_view kMediaPauseScript =
    "(() => { for (const media of document.querySelectorAll('audio,video')) { try { media.pause(); } catch (_) {} "
    "} })();";

// The pointer has not been inside the window since it was last shown. Does
// nothing when the lock is unusable.
void reset_pointer_entered(VisibilityController& controller, std::uint64_t id);

// Holds auto-hide off until `clock.now()` + 750 ms, replacing an earlier
// deadline. Does nothing when the lock is unusable.
void suppress_auto_hide(VisibilityController& controller, std::uint64_t id, const MonotonicClock& clock);

// Removes the browser's interaction sources; the caller holds their lock.
void clear_interaction_sources(VisibilityController::InteractionSources& sources, std::uint64_t id);

// Removes the browser from the three tables, each under its own lock, one after
// the other; a table whose lock is unusable is skipped.
void forget_browser_visibility(VisibilityController& controller, std::uint64_t id);

// Queues the media pause script in a content page; its result is not awaited.
Status pause_media_script(WebView& content);

// The auto-hide watcher of one browser window, started once per window on the
// asynchronous runtime and never awaited; it ends by itself when the program
// quits, the window's saved record goes or the window is gone.
// NOTE: the watcher's ticks are not written yet; for now it ends at once.
void run_auto_hide_watcher(App& app, std::uint64_t id);

}  // namespace wispane
