#pragma once

// The history changes of a browser's page, and how they are gathered into few
// writes of app-data.json. Every visit and every title reaches the history;
// what is gathered is only when they reach the disk. A page that retitles
// itself every few milliseconds (a ticker, a counter) would otherwise rewrite
// the whole file at every title, and one that loads itself in a tight loop at
// every load, pushing the user's older entries out of the capped history.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "storage/model.h"

namespace wispane {

// The title changes and the looping visits of one browser within this time go
// to the disk together: the first at once, the later ones in one write at its
// end, the last title winning.
inline constexpr std::chrono::seconds kHistoryWriteWindow{1};
// Held changes beyond this many go at once, so that memory stays bounded even
// when a page finds a way to change its history faster than the window ends.
inline constexpr std::size_t kHeldHistoryChangesLimit = 256;

// A page that loads itself (LoadCause::Page) more than kPageLoopLoads times
// within kPageLoopWindow, with no load the user asked for in between, loads
// faster than anybody reads it: its further visits update its own newest
// entry instead of each pushing one of the user's older entries out. It stays
// a loop, even when it slows down for a while (a busy machine, a slow server),
// until the user asks for a load or the page rests for kPageLoopWindow.
inline constexpr std::chrono::seconds kPageLoopWindow{10};
inline constexpr std::size_t kPageLoopLoads = 20;

struct HistoryChange {
  enum class Kind {
    // `entry` goes first in the list; an entry of the same id leaves its old
    // place (a looping page's visit folded into its own newest entry).
    Visit,
    // The newest entry whose url equals `entry.url` takes `entry.title`.
    Retitle,
  };
  Kind kind = Kind::Visit;
  HistoryEntry entry;
};

// Applies the changes in order and cuts the list to 500 entries; answers
// whether any change found something to change.
bool apply_history_changes(std::vector<HistoryEntry>& history, const std::vector<HistoryChange>& changes);

// Adds `change` behind the held ones. When it only overwrites what the last
// held change would leave (a newer title of the same address, a newer visit of
// the same entry), it takes that change's place, so that a page's burst of
// titles or loads stays one change; applied in order, the list ends the same.
void hold_history_change(std::vector<HistoryChange>& held, HistoryChange change);

// The changes of one browser waiting for the end of its write window.
struct HeldHistoryWrites {
  std::vector<HistoryChange> changes;
  // On the monotonic clock: a change before it waits for it.
  std::chrono::nanoseconds window_end{0};
  bool flush_scheduled = false;
};

// The page's own loads of one browser since the user last asked for a load.
struct PageLoadRun {
  // The newest finish times (monotonic) within kPageLoopWindow, oldest first.
  std::deque<std::chrono::nanoseconds> finishes;

  // Set once more than kPageLoopLoads came within kPageLoopWindow.
  bool looping = false;

  // Notes a finished load of the page's own at `now`; answers whether it is
  // one of a loop.
  bool note_page_load(std::chrono::nanoseconds now);
  void note_user_load() {
    finishes.clear();
    looping = false;
  }
};

}  // namespace wispane
