#include "platform/link_clicks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wispane {
namespace {

using namespace std::chrono_literals;
using Links = std::vector<std::string>;

// Which earlier link clicks a download of "b" brings back, after what the
// view let through.
TEST(LinkClicks, BringsBackTheLinksClickedInTheSameGoAsADownload) {
  struct Case {
    const char* what;
    std::function<void(LinkClicks&, ManualClock&)> before;
    Links dropped;
  };
  const Case cases[] = {
      {"two links in one go", [](LinkClicks& l, ManualClock&) {
         l.note_allowed("a", true);
         l.note_allowed("b", true);
       }, {"a"}},
      {"three links in one go, the oldest first", [](LinkClicks& l, ManualClock&) {
         l.note_allowed("a1", true);
         l.note_allowed("a2", true);
         l.note_allowed("b", true);
       }, {"a1", "a2"}},
      {"a load started or a press came between them: the first went its way", [](LinkClicks& l, ManualClock&) {
         l.note_allowed("a", true);
         l.forget();
         l.note_allowed("b", true);
       }, {}},
      {"a navigation that was no link click (a script's location) is left", [](LinkClicks& l, ManualClock&) {
         l.note_allowed("a", false);
         l.note_allowed("b", true);
       }, {}},
      {"the download is no link click of the view's", [](LinkClicks& l, ManualClock&) {
         l.note_allowed("a", true);
         l.note_allowed("b", false);
       }, {}},
      {"the download is not the navigation let through last", [](LinkClicks& l, ManualClock&) {
         l.note_allowed("a", true);
         l.note_allowed("c", true);
       }, {}},
      {"a link click too long before", [](LinkClicks& l, ManualClock& c) {
         l.note_allowed("a", true);
         c.advance(LinkClicks::kSameGo + 1ms);
         l.note_allowed("b", true);
       }, {}},
      {"nothing let through", [](LinkClicks&, ManualClock&) {}, {}},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    LinkClicks links(clock);
    c.before(links, clock);
    EXPECT_EQ(links.take_dropped_before("b"), c.dropped) << c.what;
    EXPECT_EQ(links.take_dropped_before("b"), Links{}) << c.what << ": taken once";
  }
}

TEST(LinkClicks, KeepsOnlyTheNewestFew) {
  ManualClock clock;
  LinkClicks links(clock);
  for (int i = 0; i < 20; ++i) links.note_allowed("a" + std::to_string(i), true);
  links.note_allowed("b", true);
  const Links dropped = links.take_dropped_before("b");
  ASSERT_EQ(dropped.size(), LinkClicks::kKept - 1);
  EXPECT_EQ(dropped.back(), "a19");
}

}  // namespace
}  // namespace wispane
