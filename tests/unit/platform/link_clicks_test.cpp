/*
 * Tests LinkClicks, which remembers recent navigations the view let through so that, when one of
 * them turns into a download, the link clicks made together with it can be returned. note_allowed
 * records each allowed address and whether it came from a link click, and forget clears the
 * record. take_dropped_before returns, oldest first, the same-site link clicks made just before
 * the download's address, and only once. A ManualClock lets the cases step past the kSameGo
 * window.
 */
#include "platform/link_clicks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wispane {
namespace {

using namespace std::chrono_literals;
using Links = std::vector<std::string>;

// The page the links are clicked in, and its site's addresses.
const std::string kPage = "http://site.test/page";
// A macro, not a string, so that "blob:" SITE and SITE "a" join into single literals at compile
// time.
#define SITE "http://site.test/"

// Which earlier link clicks a download of "b" brings back, after what the
// view of kPage let through.
TEST(LinkClicks, BringsBackTheLinksClickedInTheSameGoAsADownload) {
  // before plays the view's history, and dropped is what a download of SITE "b" should bring back.
  struct Case {
    const char* what;
    std::function<void(LinkClicks&, ManualClock&)> before;
    Links dropped;
  };
  const Case cases[] = {
      {"two links in one go", [](LinkClicks& l, ManualClock&) {
         l.note_allowed(SITE "a", true);
         l.note_allowed(SITE "b", true);
       }, {SITE "a"}},
      {"three links in one go, the oldest first", [](LinkClicks& l, ManualClock&) {
         l.note_allowed(SITE "a1", true);
         l.note_allowed(SITE "a2", true);
         l.note_allowed(SITE "b", true);
       }, {SITE "a1", SITE "a2"}},
      {"a load started or a press came between them: the first went its way", [](LinkClicks& l, ManualClock&) {
         l.note_allowed(SITE "a", true);
         // forget wipes what was noted, so a is no longer part of b's go.
         l.forget();
         l.note_allowed(SITE "b", true);
       }, {}},
      {"a navigation that was no link click (a script's location) is left", [](LinkClicks& l, ManualClock&) {
         // The second argument says whether the navigation was a link click; a, noted with false,
         // is not collected.
         l.note_allowed(SITE "a", false);
         l.note_allowed(SITE "b", true);
       }, {}},
      {"the download is no link click of the view's", [](LinkClicks& l, ManualClock&) {
         l.note_allowed(SITE "a", true);
         l.note_allowed(SITE "b", false);
       }, {}},
      {"the download is not the navigation let through last", [](LinkClicks& l, ManualClock&) {
         // Links are returned only when the download is the last allowed address, and here that
         // was c.
         l.note_allowed(SITE "a", true);
         l.note_allowed(SITE "c", true);
       }, {}},
      {"a link click too long before", [](LinkClicks& l, ManualClock& c) {
         l.note_allowed(SITE "a", true);
         // One millisecond past kSameGo is enough to put a and b in different goes.
         c.advance(LinkClicks::kSameGo + 1ms);
         l.note_allowed(SITE "b", true);
       }, {}},
      {"links to another site are left: another host, port or scheme, another site's blob", [](LinkClicks& l,
                                                                                                 ManualClock&) {
         // Another host, another port, another scheme, or a blob from another origin each make a
         // link cross-site, and these four are dropped.
         l.note_allowed("http://other.test/account", true);
         l.note_allowed("http://site.test:8080/a", true);
         l.note_allowed("https://site.test/a", true);
         l.note_allowed("blob:http://other.test/1f0c", true);
         l.note_allowed(SITE "a", true);
         // A blob whose origin is the site counts as same-site, and so does a data URL, which has
         // no host to compare.
         l.note_allowed("blob:" SITE "2e4d", true);
         l.note_allowed("data:text/plain,a", true);
         l.note_allowed(SITE "b", true);
       }, {SITE "a", "blob:" SITE "2e4d", "data:text/plain,a"}},
      {"nothing let through", [](LinkClicks&, ManualClock&) {}, {}},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    LinkClicks links(clock);
    c.before(links, clock);
    EXPECT_EQ(links.take_dropped_before(SITE "b", kPage), c.dropped) << c.what;
    // The first take consumes the record, so a second take for the same download finds nothing.
    EXPECT_EQ(links.take_dropped_before(SITE "b", kPage), Links{}) << c.what << ": taken once";
  }
}

TEST(LinkClicks, KeepsOnlyTheNewestFew) {
  ManualClock clock;
  LinkClicks links(clock);
  // Twenty clicks and then b exceed the record, which keeps only the newest kKept entries, b among
  // them.
  for (int i = 0; i < 20; ++i) links.note_allowed(SITE "a" + std::to_string(i), true);
  links.note_allowed(SITE "b", true);
  const Links dropped = links.take_dropped_before(SITE "b", kPage);
  ASSERT_EQ(dropped.size(), LinkClicks::kKept - 1);
  // The oldest clicks fell out first; a19, the click just before b, is the last of the ones
  // returned.
  EXPECT_EQ(dropped.back(), SITE "a19");
}

}  // namespace
}  // namespace wispane
