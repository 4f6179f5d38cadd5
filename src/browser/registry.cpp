/*
 * Hands out browser ids from an atomic counter without the lock, then reserves each id under the
 * registry lock while its window is built. A live window's BrowserEntry sits in the same locked
 * registry, and the labels of every child view are derived from the id alone. Lookups either copy
 * what they answer out under the lock or keep the lock for as long as the entry is used.
 */
#include "browser/registry.h"

#include <algorithm>

namespace wispane {

namespace {

constexpr std::string_view kIdsExhaustedText = "浏览窗口 ID 已用尽";
constexpr std::string_view kInvalidIdText = "浏览窗口 ID 无效";
constexpr std::string_view kIdTakenText = "浏览窗口 ID 已被占用";

std::string window_limit_text() {
  return "最多只能同时打开 " + std::to_string(kMaxBrowserWindows) + " 个浏览窗口";
}

}  // namespace

// Example: id 3 gives "browser-window-3", "browser-toolbar-3" and so on, so equal ids always give
// equal labels.
BrowserLabels make_browser_labels(std::uint64_t id) {
  const std::string n = std::to_string(id);
  return BrowserLabels{
      .window_label = "browser-window-" + n,
      .toolbar_label = "browser-toolbar-" + n,
      .content_label = "browser-content-" + n,
      .resize_west_label = "browser-resize-west-" + n,
      .resize_east_label = "browser-resize-east-" + n,
      .resize_south_label = "browser-resize-south-" + n,
      .browser_id = id,
  };
}

BrowserEntry BrowserEntry::create(BrowserLabels labels, std::string url) {
  BrowserEntry entry;
  entry.labels = std::move(labels);
  entry.url = std::move(url);
  return entry;
}

void BrowserEntry::append_navigation_start(NavigationStart start) {
  recent_navigations.push_back(std::move(start));
  // At most one start is dropped per call: a 33rd start pushes the count to 33 and the oldest
  // goes, back to 32.
  if (recent_navigations.size() > kRecentNavigationLimit) recent_navigations.pop_front();
}

BrowserManager::BrowserManager(const MonotonicClock& clock)
    : m_clock(clock), m_registry(std::string(kRegistryUnavailableText)) {}

Result<BrowserRegistryGuard> lock_browser_registry(BrowserManager& manager) {
  return manager.lock_registry();
}

Result<LockedBrowserEntry> lock_browser_entry(BrowserManager& manager, std::uint64_t id) {
  auto registry = TRY(lock_browser_registry(manager));
  auto found = registry->entries.find(id);
  if (found == registry->entries.end()) return Error{std::string(kBrowserClosedText)};
  // The guard moves into the result, so the registry stays locked for as long as the caller uses
  // the entry reference.
  return LockedBrowserEntry(std::move(registry), found->second);
}

Result<std::uint64_t> take_next_browser_id(BrowserManager& manager) {
  auto& counter = manager.next_browser_id();
  std::uint64_t id = counter.load();
  for (;;) {
    // The range is checked before the increment, so the counter stops at 2^53 and never wraps: the
    // call that takes 2^53 − 1 leaves 2^53 behind, and every later call fails.
    if (!is_valid_browser_id(id)) return Error{std::string(kIdsExhaustedText)};
    // On failure compare_exchange reloads `id` with the value another thread left.
    if (counter.compare_exchange_weak(id, id + 1)) return id;
  }
}

void raise_next_browser_id_past(BrowserManager& manager, std::uint64_t id) {
  auto& counter = manager.next_browser_id();
  std::uint64_t current = counter.load();
  // Example: a counter of 4 and a restored id of 9 leave 10, while a counter of 12 is left alone;
  // a failed swap reloads current and the loop retests it.
  while (current <= id && !counter.compare_exchange_weak(current, id + 1)) {
  }
}

Result<BrowserLabels> reserve_browser_id(BrowserManager& manager, std::uint64_t id) {
  // The range is checked before the lock so that a bad id is named as such even
  // when the registry is unusable.
  if (!is_valid_browser_id(id)) return Error{std::string(kInvalidIdText)};
  auto registry = TRY(lock_browser_registry(manager));
  // Live and reserved ids count together, so three windows plus two reservations refuse a sixth;
  // this check comes before the duplicate checks, so a full registry answers the limit text even
  // for a taken id.
  if (registry->entries.size() + registry->reserved_ids.size() >= kMaxBrowserWindows) {
    return Error{window_limit_text()};
  }
  if (registry->entries.contains(id)) return Error{std::string(kIdTakenText)};
  if (!registry->reserved_ids.insert(id).second) return Error{std::string(kIdTakenText)};
  return make_browser_labels(id);
}

Result<BrowserLabels> find_browser_entry(BrowserManager& manager, std::uint64_t id) {
  auto registry = TRY(lock_browser_registry(manager));
  auto found = registry->entries.find(id);
  if (found == registry->entries.end()) return Error{std::string(kBrowserNotRegisteredText)};
  return found->second.labels;
}

Result<std::pair<std::string, std::string>> browser_url_and_title(BrowserManager& manager,
                                                                   std::uint64_t id) {
  auto entry = TRY(lock_browser_entry(manager, id));
  return std::pair{entry->url, entry->title};
}

bool is_toolbar_expanded(BrowserManager& manager, std::uint64_t id) {
  auto entry = lock_browser_entry(manager, id);
  return !entry || (*entry)->toolbar_expanded;
}

Result<std::vector<BrowserEntrySummary>> list_browser_entries(BrowserManager& manager) {
  std::vector<BrowserEntrySummary> list;
  {
    // The guard lives only in this block, so the sort runs after the lock is released.
    auto registry = TRY(lock_browser_registry(manager));
    list.reserve(registry->entries.size());
    for (const auto& [id, entry] : registry->entries) {
      list.push_back(BrowserEntrySummary{entry.labels, entry.url, entry.title});
    }
  }
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.labels.browser_id < b.labels.browser_id;
  });
  return list;
}

void unregister_browser(BrowserManager& manager, std::uint64_t id) {
  auto registry = lock_browser_registry(manager);
  if (!registry) return;
  (*registry)->reserved_ids.erase(id);
  (*registry)->entries.erase(id);
}

}  // namespace wispane
