#include "browser/history_recording.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/diag.h"
#include "base/runtime/runtime.h"
#include "base/text.h"
#include "browser/history_writes.h"
#include "browser/registry.h"
#include "storage/record_id.h"
#include "storage/store.h"
#include "storage/validate.h"

namespace wispane {

namespace {

constexpr std::string_view kHistoryEntryMissingText = "找不到历史记录";

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

// Hands history changes to the app-data write queue as one change: the page's
// load or title event returns at once and no frame waits for the disk. The
// queue keeps the order, so a title always finds the entry of the load before
// it. A failed write of a visit is reported; one of titles alone is dropped.
void write_history_changes(App& app, std::uint64_t id, std::vector<HistoryChange> changes) {
  if (changes.empty()) return;
  const bool visits = std::any_of(changes.begin(), changes.end(),
                                  [](const HistoryChange& c) { return c.kind == HistoryChange::Kind::Visit; });
  AppDataStore& store = app.state<AppDataStore>();
  store.writes.post(app.state<Runtime>(), Task([&store, id, visits, changes = std::move(changes)] {
    Status written = save_app_data(store, [&](AppDataSnapshot& data) -> Status {
      if (!apply_history_changes(data.history, changes)) return Error{std::string(kHistoryEntryMissingText)};
      return ok();
    });
    if (!written && visits) diag_for_browser("HISTORY_RECORD_ERROR", id, written.error());
  }));
}

enum class HistoryUrgency {
  AtOnce,    // a new visit: written now, with whatever the browser holds before it
  MayWait,   // a title or a looping visit: held while the browser's write window is open
};

void flush_held_history(App& app, std::uint64_t id);

// Adds a change of the browser's page to what it holds. A change outside an
// open write window goes at once and opens one; inside, it waits for the
// window's end, folded into the change before it where that keeps the result.
void record_history_change(App& app, std::uint64_t id, HistoryChange change, HistoryUrgency urgency) {
  auto& manager = app.state<BrowserManager>();
  const auto now = manager.clock().now();
  std::vector<HistoryChange> due;
  std::optional<std::chrono::nanoseconds> flush_in;
  {
    auto registry = lock_browser_registry(manager);
    if (!registry) return;
    // What closed windows left behind, once written, is of no more use.
    std::erase_if((*registry)->held_history, [&](const auto& held) {
      return held.second.changes.empty() && !held.second.flush_scheduled &&
             !(*registry)->entries.contains(held.first);
    });
    HeldHistoryWrites& held = (*registry)->held_history[id];
    hold_history_change(held.changes, std::move(change));
    if (urgency == HistoryUrgency::AtOnce) {
      due = std::exchange(held.changes, {});
    } else if (now >= held.window_end || held.changes.size() >= kHeldHistoryChangesLimit) {
      due = std::exchange(held.changes, {});
      held.window_end = now + kHistoryWriteWindow;
    } else if (!held.flush_scheduled) {
      held.flush_scheduled = true;
      flush_in = held.window_end - now;
    }
  }
  write_history_changes(app, id, std::move(due));
  if (flush_in)
    app.state<Runtime>().spawn_after(*flush_in, Task([&app, id] { flush_held_history(app, id); }));
}

// The end of a browser's write window: what it held goes to the disk, and the
// window stays open another while, so a page that goes on changing its
// history is written once a window.
void flush_held_history(App& app, std::uint64_t id) {
  auto& manager = app.state<BrowserManager>();
  std::vector<HistoryChange> due;
  {
    auto registry = lock_browser_registry(manager);
    if (!registry) return;
    auto held = (*registry)->held_history.find(id);
    if (held == (*registry)->held_history.end()) return;
    held->second.flush_scheduled = false;
    due = std::exchange(held->second.changes, {});
    if (!due.empty()) held->second.window_end = manager.clock().now() + kHistoryWriteWindow;
    if (!(*registry)->entries.contains(id)) (*registry)->held_history.erase(held);
  }
  write_history_changes(app, id, std::move(due));
}

// A history id that no entry has. Every id drawn later in this run differs by
// its counter, so the id stays free until its change is written.
std::string draw_history_id(AppDataStore& store) {
  auto data = lock_app_data(store);
  return make_unused_record_id('h', [&](const std::string& candidate) {
    return data && std::any_of((*data)->history.begin(), (*data)->history.end(),
                               [&](const HistoryEntry& e) { return e.id == candidate; });
  });
}

}  // namespace

void record_visit(App& app, std::uint64_t id, std::optional<std::string> fold_into) {
  auto url_and_title = browser_url_and_title(app.state<BrowserManager>(), id);
  if (!url_and_title) return;
  const std::string& url = url_and_title->first;
  const std::string& title = url_and_title->second;
  auto stored_url = validate_stored_url(url);
  if (!stored_url) return diag_for_browser("HISTORY_RECORD_ERROR", id, stored_url.error());
  auto stored_title = validate_text(is_blank(title) ? url : title, max_title_length, title_length_message);
  if (!stored_title) return diag_for_browser("HISTORY_RECORD_ERROR", id, stored_title.error());
  HistoryChange visit{HistoryChange::Kind::Visit, HistoryEntry{}};
  visit.entry.url = std::move(stored_url).value();
  visit.entry.title = std::move(stored_title).value();
  visit.entry.visited_at = unix_time_millis();
  if (fold_into) {
    visit.entry.id = std::move(*fold_into);
    return record_history_change(app, id, std::move(visit), HistoryUrgency::MayWait);
  }
  visit.entry.id = draw_history_id(app.state<AppDataStore>());
  if (auto entry = lock_browser_entry(app.state<BrowserManager>(), id)) (*entry)->newest_visit_id = visit.entry.id;
  record_history_change(app, id, std::move(visit), HistoryUrgency::AtOnce);
}

void retitle_history(App& app, std::uint64_t id, const std::string& title) {
  if (is_blank(title)) return;
  auto url_and_title = browser_url_and_title(app.state<BrowserManager>(), id);
  if (!url_and_title) return;
  auto stored_url = validate_stored_url(url_and_title->first);
  if (!stored_url) return;
  auto stored_title = validate_text(title, max_title_length, title_length_message);
  if (!stored_title) return;
  HistoryChange retitle{HistoryChange::Kind::Retitle, HistoryEntry{}};
  retitle.entry.url = std::move(stored_url).value();
  retitle.entry.title = std::move(stored_title).value();
  record_history_change(app, id, std::move(retitle), HistoryUrgency::MayWait);
}

void flush_all_held_history(App& app) {
  auto* manager = app.try_state<BrowserManager>();
  if (!manager || !app.try_state<AppDataStore>()) return;
  std::vector<std::pair<std::uint64_t, std::vector<HistoryChange>>> due;
  {
    auto registry = lock_browser_registry(*manager);
    if (!registry) return;
    for (auto& [id, held] : (*registry)->held_history)
      if (!held.changes.empty()) due.emplace_back(id, std::exchange(held.changes, {}));
  }
  for (auto& [id, changes] : due) write_history_changes(app, id, std::move(changes));
}

}  // namespace wispane
