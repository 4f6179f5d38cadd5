#pragma once

// The auto-hide bookkeeping shared by the watchers, the window events and the
// toolbar commands, together with the last active browser and the program's
// quitting flag. One instance lives for the whole run.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "base/clock.h"
#include "base/guarded.h"

namespace wispane {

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

}  // namespace wispane
