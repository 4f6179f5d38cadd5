#pragma once

// The registry of live browser windows: it hands out browser ids, reserves an id
// while its window is being built, keeps one entry per live window and enforces
// the limit of five windows at a time. It holds no windows or web views itself;
// those belong to the event loop and are found by the labels made here.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/guarded.h"
#include "base/result.h"
#include "browser/history_writes.h"

namespace wispane {

// The largest integer the pages' scripts hold exactly (2^53 - 1); 0 is never an id.
inline constexpr std::uint64_t kMaxBrowserId = (std::uint64_t{1} << 53) - 1;
inline constexpr std::size_t kMaxBrowserWindows = 5;
inline constexpr std::size_t kRecentNavigationLimit = 32;

inline constexpr std::string_view kRegistryUnavailableText = "浏览窗口注册表不可用";
inline constexpr std::string_view kBrowserNotRegisteredText = "浏览窗口已关闭或未注册";
inline constexpr std::string_view kBrowserClosedText = "浏览窗口已关闭";

constexpr bool is_valid_browser_id(std::uint64_t id) { return id >= 1 && id <= kMaxBrowserId; }

// The label set of one browser; always made by make_browser_labels from the id.
struct BrowserLabels {
  std::string window_label;
  std::string toolbar_label;
  std::string content_label;
  std::string resize_west_label;
  std::string resize_east_label;
  std::string resize_south_label;
  std::uint64_t browser_id = 0;

  bool operator==(const BrowserLabels&) const = default;
};

// Pure and total: the range of the id is the caller's business.
BrowserLabels make_browser_labels(std::uint64_t id);

// One page-load start, kept so that a load's finish can be matched to its start.
struct NavigationStart {
  std::string url;
  std::uint64_t navigation_seq = 0;

  bool operator==(const NavigationStart&) const = default;
};

// The registry's value for one live browser window.
struct BrowserEntry {
  BrowserLabels labels;
  std::string url;
  std::string title;
  bool loading = false;
  std::uint64_t navigation_seq = 0;
  std::optional<std::uint64_t> active_navigation;
  std::deque<NavigationStart> recent_navigations;  // oldest first, at most 32
  // The page's own loads since the user last asked for one, to tell a loop.
  PageLoadRun page_loads;
  // The id of the history entry of this window's newest visit: a looping
  // page's further visits go into it.
  std::optional<std::string> newest_visit_id;
  bool toolbar_expanded = false;
  // When the page was last loaded again by itself after its web process
  // ended; none before that ever happened.
  std::optional<MonotonicClock::Duration> process_reloaded_at;
  // The page's web process ended and its page stays gone until a load starts.
  bool page_stopped = false;

  // A freshly built window: nothing loading yet, toolbar collapsed.
  static BrowserEntry create(BrowserLabels labels, std::string url);

  // Appends a start and drops the oldest once the queue would exceed 32 starts.
  void append_navigation_start(NavigationStart start);
};

// What list_browser_entries hands out per entry.
struct BrowserEntrySummary {
  BrowserLabels labels;
  std::string url;
  std::string title;
};

// The two collections behind the registry lock.
struct BrowserRegistry {
  std::unordered_map<std::uint64_t, BrowserEntry> entries;
  std::unordered_set<std::uint64_t> reserved_ids;
  // History changes of a browser's page waiting to be written together. Apart
  // from the entries: a window that closes still gets its last title written.
  std::unordered_map<std::uint64_t, HeldHistoryWrites> held_history;
};

using BrowserRegistryGuard = Guarded<BrowserRegistry>::Guard;

class BrowserManager {
 public:
  explicit BrowserManager(const MonotonicClock& clock = system_monotonic_clock());
  BrowserManager(const BrowserManager&) = delete;
  BrowserManager& operator=(const BrowserManager&) = delete;

  // The id the next new browser window receives; atomic so that ids can be taken
  // without the registry lock. Only ever grows.
  std::atomic<std::uint64_t>& next_browser_id() { return m_next_browser_id; }

  // Exclusive access to the entries and reserved ids; "浏览窗口注册表不可用" once poisoned.
  Result<BrowserRegistryGuard> lock_registry() { return m_registry.lock(); }

  // The clock of the entries' own times (history writes, page recovery).
  const MonotonicClock& clock() const { return m_clock; }

  // For tests: makes the registry lock unusable, as a holder that failed would.
  void poison_registry_for_testing() { m_registry.poison_for_testing(); }

 private:
  const MonotonicClock& m_clock;
  std::atomic<std::uint64_t> m_next_browser_id{1};
  Guarded<BrowserRegistry> m_registry;
};

Result<BrowserRegistryGuard> lock_browser_registry(BrowserManager& manager);

// The entry of one live browser, with the registry locked for as long as this
// is held: a change made through it is made under the lock.
class LockedBrowserEntry {
 public:
  LockedBrowserEntry(BrowserRegistryGuard guard, BrowserEntry& entry) : m_guard(std::move(guard)), m_entry(&entry) {}

  BrowserEntry& operator*() { return *m_entry; }
  BrowserEntry* operator->() { return m_entry; }
  // The rest of what the lock holds.
  BrowserRegistry& registry() { return *m_guard; }

 private:
  BrowserRegistryGuard m_guard;
  BrowserEntry* m_entry;
};

// Locks the registry and finds the live browser `id`: the lock's text when it
// is unusable, "浏览窗口已关闭" when no such browser is live.
Result<LockedBrowserEntry> lock_browser_entry(BrowserManager& manager, std::uint64_t id);

// A new id by compare-and-swap, or "浏览窗口 ID 已用尽" once the counter has left
// the id range. The id is consumed even if its reservation is refused later.
Result<std::uint64_t> take_next_browser_id(BrowserManager& manager);

// Raises the counter past a restored id, by the same compare-and-swap loop.
void raise_next_browser_id_past(BrowserManager& manager, std::uint64_t id);

// Puts the id among the reserved ids and answers its labels.
Result<BrowserLabels> reserve_browser_id(BrowserManager& manager, std::uint64_t id);

// The labels of a live browser (a merely reserved id is not live).
Result<BrowserLabels> find_browser_entry(BrowserManager& manager, std::uint64_t id);

// The entry's address and title, in that order.
Result<std::pair<std::string, std::string>> browser_url_and_title(BrowserManager& manager,
                                                                   std::uint64_t id);

// Never fails: an unusable lock or an unknown id count as expanded.
bool is_toolbar_expanded(BrowserManager& manager, std::uint64_t id);

// One summary per live entry, in ascending id order.
Result<std::vector<BrowserEntrySummary>> list_browser_entries(BrowserManager& manager);

// Drops the id from both collections; does nothing when the lock is unusable.
void unregister_browser(BrowserManager& manager, std::uint64_t id);

}  // namespace wispane
