#include "browser/history_writes.h"

#include <algorithm>

#include "storage/history_commands.h"

namespace wispane {

namespace {

bool apply_history_change(std::vector<HistoryEntry>& history, const HistoryChange& change) {
  const HistoryEntry& entry = change.entry;
  if (change.kind == HistoryChange::Kind::Retitle) {
    auto newest = std::find_if(history.begin(), history.end(), [&](const HistoryEntry& e) { return e.url == entry.url; });
    if (newest == history.end()) return false;
    newest->title = entry.title;
    return true;
  }
  std::erase_if(history, [&](const HistoryEntry& e) { return e.id == entry.id; });
  prepend_history_entry(history, entry);
  cap_history(history);
  return true;
}

}  // namespace

bool apply_history_changes(std::vector<HistoryEntry>& history, const std::vector<HistoryChange>& changes) {
  bool changed = false;
  for (const HistoryChange& change : changes) changed = apply_history_change(history, change) || changed;
  return changed;
}

void hold_history_change(std::vector<HistoryChange>& held, HistoryChange change) {
  using Kind = HistoryChange::Kind;
  if (!held.empty()) {
    HistoryChange& last = held.back();
    if (change.kind == Kind::Retitle && last.entry.url == change.entry.url) {
      // A visit puts its entry first, so the newest entry of its address is
      // the one the title lands on.
      last.entry.title = std::move(change.entry.title);
      return;
    }
    if (change.kind == Kind::Visit && last.kind == Kind::Visit && last.entry.id == change.entry.id) {
      last = std::move(change);
      return;
    }
  }
  held.push_back(std::move(change));
}

bool PageLoadRun::note_page_load(std::chrono::nanoseconds now) {
  if (!finishes.empty() && now - finishes.back() >= kPageLoopWindow) looping = false;  // it rested
  while (!finishes.empty() && now - finishes.front() >= kPageLoopWindow) finishes.pop_front();
  finishes.push_back(now);
  // More than kPageLoopLoads within the window is the same as the newest
  // kPageLoopLoads + 1 all being in it: older ones need not be kept.
  if (finishes.size() > kPageLoopLoads + 1) finishes.pop_front();
  looping = looping || finishes.size() > kPageLoopLoads;
  return looping;
}

}  // namespace wispane
