#include "browser/history_writes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace wispane::testing {
namespace {

using namespace std::chrono_literals;
using Kind = HistoryChange::Kind;

HistoryChange visit(const std::string& id, const std::string& url, const std::string& title) {
  return {Kind::Visit, HistoryEntry{id, url, title, 7}};
}
HistoryChange retitle(const std::string& url, const std::string& title) {
  return {Kind::Retitle, HistoryEntry{"", url, title, 0}};
}

// Held changes are folded together only where the list ends the same as with
// every change applied one after the other.
TEST(HeldHistoryChanges, FoldTogetherWithoutChangingTheResult) {
  struct Case {
    const char* name;
    std::vector<HistoryChange> changes;
    size_t held;
  };
  const Case cases[] = {
      {"a burst of titles of one address", {retitle("u", "1"), retitle("u", "2"), retitle("u", "3")}, 1},
      {"titles of two addresses in turn", {retitle("u", "1"), retitle("v", "2"), retitle("u", "3")}, 3},
      {"a loop's visits into its own entry", {visit("h-2", "a", "A"), visit("h-2", "b", "B"), visit("h-2", "c", "C")},
       1},
      {"a title of the loop's newest page", {visit("h-2", "a", "A"), retitle("a", "A2"), visit("h-2", "b", "B"),
                                             retitle("b", "B2")}, 1},
      {"a title of another address than the loop's", {visit("h-2", "a", "A"), retitle("old", "O2")}, 2},
      {"visits of different entries", {visit("h-2", "a", "A"), visit("h-3", "a", "A")}, 2},
      {"a title before a visit of its address", {retitle("a", "A0"), visit("h-2", "a", "A")}, 2},
  };
  const std::vector<HistoryEntry> before = {{"h-1", "old", "O", 1}, {"h-2", "a", "loop", 2}, {"h-0", "u", "U", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HistoryEntry> one_by_one = before;
    for (const HistoryChange& change : c.changes) apply_history_changes(one_by_one, {change});
    std::vector<HistoryChange> held;
    for (const HistoryChange& change : c.changes) hold_history_change(held, change);
    EXPECT_EQ(held.size(), c.held);
    std::vector<HistoryEntry> together = before;
    EXPECT_TRUE(apply_history_changes(together, held));
    EXPECT_EQ(together, one_by_one);
  }
}

TEST(HeldHistoryChanges, AVisitGoesFirstOnceAndTheListStaysCapped) {
  std::vector<HistoryEntry> history;
  for (int i = 0; i < 500; ++i) history.push_back({"h-" + std::to_string(i), "u" + std::to_string(i), "t", 1});
  EXPECT_TRUE(apply_history_changes(history, {visit("h-new", "n", "N")}));
  ASSERT_EQ(history.size(), 500u);
  EXPECT_EQ(history.front().id, "h-new");
  EXPECT_EQ(history.back().id, "h-498");
  // A loop's later visit moves its entry first without pushing another out.
  EXPECT_TRUE(apply_history_changes(history, {visit("h-200", "m", "M")}));
  ASSERT_EQ(history.size(), 500u);
  EXPECT_EQ(history[0], (HistoryEntry{"h-200", "m", "M", 7}));
  EXPECT_EQ(history[1].id, "h-new");
  EXPECT_EQ(history.back().id, "h-498");
  // A title of an address nobody visited changes nothing, and says so.
  const auto kept = history;
  EXPECT_FALSE(apply_history_changes(history, {retitle("nowhere", "X")}));
  EXPECT_EQ(history, kept);
}

TEST(PageLoadRuns, ALoopIsMoreThan20OwnLoadsWithin10Seconds) {
  struct Case {
    const char* name;
    std::chrono::milliseconds gap;
    int loads;
    int looping_from;  // the first load (1-based) taken for a loop; 0: none
  };
  const Case cases[] = {
      {"every 5 ms", 5ms, 30, kPageLoopLoads + 1},
      {"every 2 s", 2000ms, 40, 0},
      {"every 476 ms: 21 within 9.52 s", 476ms, 30, kPageLoopLoads + 1},
      {"every 500 ms: 21 take exactly 10 s", 500ms, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageLoadRun run;
    int first = 0;
    for (int i = 1; i <= c.loads; ++i)
      if (run.note_page_load(i * c.gap) && first == 0) first = i;
    EXPECT_EQ(first, c.looping_from);
  }
  // A loop that then slows down is still one, until it rests 10 s; a load the
  // user asks for starts the count again too.
  PageLoadRun run;
  for (int i = 0; i <= static_cast<int>(kPageLoopLoads); ++i) run.note_page_load(i * 1ms);
  EXPECT_TRUE(run.note_page_load(30ms));
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(run.note_page_load(30ms + i * 9s));
  EXPECT_FALSE(run.note_page_load(30ms + 100s));
  for (int i = 0; i <= static_cast<int>(kPageLoopLoads); ++i) run.note_page_load(200s + i * 1ms);
  EXPECT_TRUE(run.note_page_load(201s));
  run.note_user_load();
  EXPECT_FALSE(run.note_page_load(202s));
}

}  // namespace
}  // namespace wispane::testing
