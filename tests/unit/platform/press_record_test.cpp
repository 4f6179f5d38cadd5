/*
 * Tests PressRecord, which reads a ManualClock and decides, for each main-frame load that starts,
 * whether the user or the page caused it. Loads are credited to the user after a program ask or a
 * press within kUserActivationWindow. The record also counts uses, each kept per PressUse, both
 * per press and per shown page. The first test is a table in which each case prepares a fresh
 * record and then starts one load per expected cause. The second test walks a single record
 * through asks, loads, pages and presses.
 */
#include "platform/press_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace wispane {
namespace {

using namespace std::chrono_literals;

// Whom the main-frame loads that start one after another are for, after what
// the user did.
TEST(PressRecord, CreditsALoadToTheUserWhenAskedForOrJustPressedFor) {
  // Each case names itself, prepares the record and clock, and lists the causes expected from that
  // many note_load_started calls in a row.
  struct Case {
    const char* what;
    std::function<void(PressRecord&, ManualClock&)> before;
    std::vector<LoadCause> loads;
  };
  const Case cases[] = {
      {"nothing", [](PressRecord&, ManualClock&) {}, {LoadCause::Page}},
      {"the program asked: the next load only", [](PressRecord& r, ManualClock&) { r.note_load_asked(); },
       {LoadCause::User, LoadCause::Page}},
      {"a press: the first load within the window", [](PressRecord& r, ManualClock& c) {
         r.note_press();
         // Advancing by exactly kUserActivationWindow still credits the load, so the window's end
         // is inclusive; the next case shows that 1ms more is too late.
         c.advance(kUserActivationWindow);
       }, {LoadCause::User, LoadCause::Page}},
      {"a press too long ago", [](PressRecord& r, ManualClock& c) {
         r.note_press();
         c.advance(kUserActivationWindow + 1ms);
       }, {LoadCause::Page}},
      {"an ask and a press: one load each", [](PressRecord& r, ManualClock&) {
         r.note_press();
         // The ask and the press are spent separately, so two loads are credited and the third
         // falls back to Page.
         r.note_load_asked();
       }, {LoadCause::User, LoadCause::User, LoadCause::Page}},
      {"the program's own load (after the page's process ended) takes neither the ask nor a press",
       [](PressRecord& r, ManualClock&) {
         r.note_press();
         r.note_load_asked();
         // Marking the asked load as the program's own leaves the ask and the still-fresh press
         // uncredited for both loads.
         r.note_asked_load_is_programs();
       }, {LoadCause::Page, LoadCause::Page}},
      {"a press in a page since left still credits the load it started", [](PressRecord& r, ManualClock&) {
         r.note_press();
         // Showing a page does not clear a pending press.
         r.note_page_shown();
       }, {LoadCause::User, LoadCause::Page}},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    PressRecord record(clock);
    c.before(record, clock);
    std::vector<LoadCause> causes;
    // The trailing Page in most cases shows that the credits were used up by the loads before it.
    for (size_t i = 0; i < c.loads.size(); ++i) causes.push_back(record.note_load_started());
    EXPECT_EQ(causes, c.loads) << c.what;
  }
}

TEST(PressRecord, KeepsUsesPerPressAndPerPage) {
  ManualClock clock;
  PressRecord record(clock);
  // Before any press there is no age and no pressed page, and spending with no press leaves the
  // count at zero.
  EXPECT_FALSE(record.press_age());
  EXPECT_FALSE(record.press_on_page());
  EXPECT_EQ(record.press_uses(PressUse::Download), 0u);
  record.spend_press(PressUse::Download);  // no press to spend: nothing
  EXPECT_EQ(record.press_uses(PressUse::Download), 0u);

  record.note_load_asked();
  record.note_load_started();
  // An asked-for load stays pending from its start until note_load_ended, and the page it shows is
  // marked as coming from a user load.
  EXPECT_TRUE(record.user_load_pending());
  record.note_page_shown();
  EXPECT_TRUE(record.page_from_user_load());
  record.spend_page(PressUse::Print);
  record.note_press();
  clock.advance(3s);
  record.spend_press(PressUse::Download);
  record.spend_press(PressUse::Download);
  // The age runs from note_press on the same clock, so advancing 3s gives 3s; the page's Print
  // count stays apart from the press's count.
  EXPECT_EQ(*record.press_age(), 3s);
  EXPECT_EQ(record.press_uses(PressUse::Download), 2u);
  EXPECT_EQ(record.press_uses(PressUse::Print), 0u);
  EXPECT_EQ(record.page_uses(PressUse::Print), 1u);
  record.note_load_ended();
  EXPECT_FALSE(record.user_load_pending());

  record.note_press();  // a new press starts its own count
  EXPECT_EQ(record.press_uses(PressUse::Download), 0u);
  // This load starts past the window, so it is the page's own; the page it shows has no press and
  // its use counts start again at zero.
  clock.advance(kUserActivationWindow + 1s);
  record.note_load_started();  // the page's own: its page neither from the user nor pressed in
  record.note_page_shown();
  EXPECT_FALSE(record.press_on_page());
  EXPECT_FALSE(record.page_from_user_load());
  EXPECT_EQ(record.page_uses(PressUse::Print), 0u);
}

}  // namespace
}  // namespace wispane
