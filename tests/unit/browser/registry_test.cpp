/*
 * Tests the browser registry: ids taken from a shared counter, reserved while a window is built,
 * turned into labels, registered as live entries, listed, looked up and removed. A reservation and
 * a live entry both hold an id, and both count toward the limit of five windows. register_live
 * moves an id from the first kind to the second, as a finished build would. The poisoned-lock
 * tests show which calls fail with the registry's text and which answer a default or do nothing.
 */
#include "browser/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace wispane {
namespace {

// Stands in for a finished build: drops any reservation of the id and stores a live entry under
// it, replacing one already there.
void register_live(BrowserManager& manager, std::uint64_t id, std::string url = "https://example.com/") {
  auto registry = lock_browser_registry(manager);
  ASSERT_TRUE(registry);
  (*registry)->reserved_ids.erase(id);
  (*registry)->entries.insert_or_assign(id, BrowserEntry::create(make_browser_labels(id), std::move(url)));
}

TEST(BrowserLabels, AreBuiltFromTheIdInDecimal) {
  const BrowserLabels labels = make_browser_labels(42);
  EXPECT_EQ(labels.window_label, "browser-window-42");
  EXPECT_EQ(labels.toolbar_label, "browser-toolbar-42");
  EXPECT_EQ(labels.content_label, "browser-content-42");
  EXPECT_EQ(labels.resize_west_label, "browser-resize-west-42");
  EXPECT_EQ(labels.resize_east_label, "browser-resize-east-42");
  EXPECT_EQ(labels.resize_south_label, "browser-resize-south-42");
  EXPECT_EQ(labels.browser_id, 42u);
  // The largest valid id is still written out in full decimal digits.
  EXPECT_EQ(make_browser_labels(kMaxBrowserId).toolbar_label, "browser-toolbar-9007199254740991");
}

TEST(BrowserIds, AreTakenInOrderUpToTheLastIdThenExhausted) {
  BrowserManager manager;
  EXPECT_EQ(take_next_browser_id(manager).value(), 1u);
  EXPECT_EQ(take_next_browser_id(manager).value(), 2u);

  manager.next_browser_id() = kMaxBrowserId;
  // The last valid id can still be taken; only the take after it fails.
  EXPECT_EQ(take_next_browser_id(manager).value(), kMaxBrowserId);
  auto exhausted = take_next_browser_id(manager);
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error(), "浏览窗口 ID 已用尽");
  // The failed take did not move the counter: it still reads kMaxBrowserId + 1.
  EXPECT_EQ(manager.next_browser_id().load(), kMaxBrowserId + 1);

  manager.next_browser_id() = 0;
  EXPECT_EQ(take_next_browser_id(manager).error(), "浏览窗口 ID 已用尽");
  // A counter of 0 is refused as well and stays at 0, so 0 is not handed out as an id.
  EXPECT_EQ(manager.next_browser_id().load(), 0u);
}

TEST(BrowserIds, TwoThreadsTakingAtOnceNeverGetTheSameId) {
  BrowserManager manager;
  constexpr int kPerThread = 20000;
  std::vector<std::uint64_t> a, b;
  a.reserve(kPerThread);
  b.reserve(kPerThread);
  auto taker = [&manager](std::vector<std::uint64_t>& out) {
    for (int i = 0; i < kPerThread; ++i) out.push_back(take_next_browser_id(manager).value());
  };
  std::thread ta(taker, std::ref(a));
  std::thread tb(taker, std::ref(b));
  ta.join();
  tb.join();

  std::vector<std::uint64_t> all = a;
  all.insert(all.end(), b.begin(), b.end());
  std::sort(all.begin(), all.end());
  // Once sorted, any duplicate would sit next to its twin, so adjacent_find finding nothing means
  // each id was taken once.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 1u);
  // 40000 distinct ids running from 1 to 40000 leave no gap, and the counter ends one past them.
  EXPECT_EQ(all.back(), std::uint64_t{2 * kPerThread});
  EXPECT_EQ(manager.next_browser_id().load(), std::uint64_t{2 * kPerThread + 1});
}

TEST(BrowserIds, RaisingPastARestoredIdOnlyEverGrowsTheCounter) {
  BrowserManager manager;
  raise_next_browser_id_past(manager, 7);
  EXPECT_EQ(manager.next_browser_id().load(), 8u);
  // Raising past a lower id changes nothing: the counter only moves up, so it stays past 7.
  raise_next_browser_id_past(manager, 3);
  EXPECT_EQ(manager.next_browser_id().load(), 8u);
  EXPECT_EQ(take_next_browser_id(manager).value(), 8u);
}

TEST(ReserveBrowserId, RefusesOutOfRangeIdsBeforeLookingAtTheLock) {
  BrowserManager manager;
  // Poisoning makes every later lock of the registry fail.
  manager.poison_registry_for_testing();
  // 0 and one past the last id are refused as invalid despite the poisoned lock, so the range is
  // checked before locking; a valid id then meets the lock's failure.
  EXPECT_EQ(reserve_browser_id(manager, 0).error(), "浏览窗口 ID 无效");
  EXPECT_EQ(reserve_browser_id(manager, kMaxBrowserId + 1).error(), "浏览窗口 ID 无效");
  EXPECT_EQ(reserve_browser_id(manager, 1).error(), "浏览窗口注册表不可用");
}

TEST(ReserveBrowserId, AnswersTheLabelsAndRefusesAnIdTwice) {
  BrowserManager manager;
  auto labels = reserve_browser_id(manager, kMaxBrowserId);
  ASSERT_TRUE(labels);
  // A reservation answers the same labels that make_browser_labels builds for that id.
  EXPECT_EQ(*labels, make_browser_labels(kMaxBrowserId));
  EXPECT_EQ(reserve_browser_id(manager, kMaxBrowserId).error(), "浏览窗口 ID 已被占用");

  register_live(manager, 3);
  // An id held by a live entry is refused just like a reserved one.
  EXPECT_EQ(reserve_browser_id(manager, 3).error(), "浏览窗口 ID 已被占用");
}

TEST(ReserveBrowserId, CountsLiveAndReservedTowardsTheLimitOfFive) {
  BrowserManager manager;
  for (std::uint64_t id = 1; id <= 4; ++id) register_live(manager, id);
  ASSERT_TRUE(reserve_browser_id(manager, 5));  // the fifth is being built

  // The limit is checked before the id itself, so even a taken id reads as the limit.
  EXPECT_EQ(reserve_browser_id(manager, 6).error(), "最多只能同时打开 5 个浏览窗口");
  EXPECT_EQ(reserve_browser_id(manager, 5).error(), "最多只能同时打开 5 个浏览窗口");

  register_live(manager, 5);  // the build finished: still five
  EXPECT_EQ(reserve_browser_id(manager, 6).error(), "最多只能同时打开 5 个浏览窗口");

  unregister_browser(manager, 5);  // one closed: room for one more
  EXPECT_TRUE(reserve_browser_id(manager, 6));
  EXPECT_EQ(reserve_browser_id(manager, 7).error(), "最多只能同时打开 5 个浏览窗口");
}

TEST(FindBrowserEntry, KnowsOnlyLiveBrowsers) {
  BrowserManager manager;
  ASSERT_TRUE(reserve_browser_id(manager, 2));
  // A reserved id is not found, because lookups see only live entries.
  EXPECT_EQ(find_browser_entry(manager, 2).error(), "浏览窗口已关闭或未注册");
  register_live(manager, 2);
  EXPECT_EQ(find_browser_entry(manager, 2).value(), make_browser_labels(2));
  // 0 is answered like any other unknown id.
  EXPECT_EQ(find_browser_entry(manager, 0).error(), "浏览窗口已关闭或未注册");
}

TEST(BrowserUrlAndTitle, AnswersCopiesOrTheClosedText) {
  BrowserManager manager;
  register_live(manager, 4, "https://a.test/");
  {
    auto registry = lock_browser_registry(manager);
    (*registry)->entries.at(4).title = "A";
  }
  // The title set under the lock comes back beside the url, as first and second.
  auto found = browser_url_and_title(manager, 4);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, "https://a.test/");
  EXPECT_EQ(found->second, "A");
  // An unknown id gets a different text here than from find_browser_entry.
  EXPECT_EQ(browser_url_and_title(manager, 5).error(), "浏览窗口已关闭");
}

TEST(IsToolbarExpanded, IsTrueUnlessALiveEntrySaysOtherwise) {
  BrowserManager manager;
  // An unknown id answers true.
  EXPECT_TRUE(is_toolbar_expanded(manager, 1));
  register_live(manager, 1);
  // A new entry starts collapsed, and a live entry answers its own flag.
  EXPECT_FALSE(is_toolbar_expanded(manager, 1));
  {
    auto registry = lock_browser_registry(manager);
    (*registry)->entries.at(1).toolbar_expanded = true;
  }
  EXPECT_TRUE(is_toolbar_expanded(manager, 1));
}

TEST(ListBrowserEntries, IsSortedByIdAndSkipsReservations) {
  BrowserManager manager;
  // An empty registry lists nothing instead of failing.
  EXPECT_TRUE(list_browser_entries(manager)->empty());
  register_live(manager, 9);
  register_live(manager, 2);
  register_live(manager, 5);
  ASSERT_TRUE(reserve_browser_id(manager, 1));
  auto list = list_browser_entries(manager);
  ASSERT_TRUE(list);
  // Entries were added as 9, 2, 5 and id 1 is only reserved, so the list holds three entries in
  // ascending id order.
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].labels.browser_id, 2u);
  EXPECT_EQ((*list)[1].labels.browser_id, 5u);
  EXPECT_EQ((*list)[2].labels.browser_id, 9u);
  EXPECT_EQ((*list)[2].url, "https://example.com/");
}

TEST(UnregisterBrowser, RemovesEitherStateAndIgnoresUnknownIds) {
  BrowserManager manager;
  register_live(manager, 1);
  ASSERT_TRUE(reserve_browser_id(manager, 2));
  // Unknown id 3 is ignored without any error.
  unregister_browser(manager, 3);
  unregister_browser(manager, 1);
  // A reservation is removed the same way as a live entry.
  unregister_browser(manager, 2);
  auto registry = lock_browser_registry(manager);
  EXPECT_TRUE((*registry)->entries.empty());
  EXPECT_TRUE((*registry)->reserved_ids.empty());
}

TEST(PoisonedRegistry, FailsEveryLookupAndLeavesTheNeverFailingOnesQuiet) {
  BrowserManager manager;
  register_live(manager, 1);
  manager.poison_registry_for_testing();
  EXPECT_EQ(find_browser_entry(manager, 1).error(), "浏览窗口注册表不可用");
  EXPECT_EQ(browser_url_and_title(manager, 1).error(), "浏览窗口注册表不可用");
  EXPECT_EQ(list_browser_entries(manager).error(), "浏览窗口注册表不可用");
  // This lookup has no error to report, so with the lock poisoned it answers its default, true.
  EXPECT_TRUE(is_toolbar_expanded(manager, 1));
  unregister_browser(manager, 1);  // does nothing, reports nothing
  EXPECT_TRUE(take_next_browser_id(manager));  // the counter needs no lock
}

TEST(BrowserEntry, KeepsTheThirtyTwoMostRecentNavigationStarts) {
  BrowserEntry entry = BrowserEntry::create(make_browser_labels(1), "https://a.test/");
  EXPECT_FALSE(entry.loading);
  EXPECT_EQ(entry.navigation_seq, 0u);
  EXPECT_FALSE(entry.active_navigation);
  EXPECT_FALSE(entry.toolbar_expanded);
  for (std::uint64_t seq = 1; seq <= 33; ++seq) {
    entry.append_navigation_start({"https://a.test/" + std::to_string(seq), seq});
  }
  ASSERT_EQ(entry.recent_navigations.size(), 32u);
  // The 33rd start pushed out the oldest, sequence 1, leaving sequences 2 through 33.
  EXPECT_EQ(entry.recent_navigations.front().navigation_seq, 2u);
  EXPECT_EQ(entry.recent_navigations.back().navigation_seq, 33u);
}

}  // namespace
}  // namespace wispane
