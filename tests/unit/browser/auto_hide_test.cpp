#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "browser/auto_hide.h"
#include "browser/placement.h"
#include "browser/toolbar_commands.h"
#include "browser_fixture.h"

namespace wispane::testing {
namespace {

using namespace std::chrono_literals;

// Browser window 1 lies at 500,210 with 920 × 620 pixels; its watcher looks
// every 100 ms, and tick() advances the clock by exactly one look.
class AutoHide : public BrowserFixture {
 protected:
  static constexpr PhysicalPosition kInside{600, 300};
  static constexpr PhysicalPosition kOutside{1700, 900};

  void SetUp() override {
    open();
    m_runtime->run_due();  // the watcher schedules its first look
    ASSERT_EQ(window_of(1)->outer_position().value(), (PhysicalPosition{500, 210}));
  }

  void tick(int looks = 1) { m_runtime->advance(looks * kAutoHidePeriod); }
  // As the toolbar's command does it: the record, then the watcher woken.
  void set_mode(std::uint64_t id, HideMode mode) {
    ASSERT_TRUE(update_window_state_settings(*m_states, id, {.hide_mode = mode}));
    wake_auto_hide_watcher(m_app, id);
  }
  void set_entered(std::uint64_t id, bool entered) { (**visibility().pointer_entered.lock())[id] = entered; }
  bool entered(std::uint64_t id) { return (**visibility().pointer_entered.lock())[id]; }
  bool visible(std::uint64_t id) { return window_of(id)->is_visible().value(); }
  // How often the media pause script ran in the page.
  long pauses(std::uint64_t id) {
    auto scripts = content_of(id)->scripts();
    return std::count(scripts.begin(), scripts.end(), std::string(kMediaPauseScript));
  }
  // Moves the pointer into window 1, lets the watcher see it, and out again.
  void enter_and_leave() {
    m_app.set_cursor(kInside);
    tick();
    m_app.set_cursor(kOutside);
  }
};

TEST_F(AutoHide, OneLookDecidesByModePointerFlagSourcesSuppressionAndVisibility) {
  enum class Deadline { None, Pending, Expired };
  struct Row {
    const char* what;
    HideMode mode;
    std::optional<PhysicalPosition> pointer;  // none: unreadable
    bool entered;
    const char* source;
    Deadline deadline;
    bool shown;
    bool hides;
  } const rows[] = {
      {"left after entering", HideMode::leave, kOutside, true, nullptr, Deadline::None, true, true},
      {"never entered since shown", HideMode::leave, kOutside, false, nullptr, Deadline::None, true, false},
      {"inside: marked, kept", HideMode::leave, kInside, false, nullptr, Deadline::None, true, false},
      {"on the left edge: inside", HideMode::leave, PhysicalPosition{500, 300}, true, nullptr, Deadline::None, true,
       false},
      {"on the right edge: outside", HideMode::leave, PhysicalPosition{1420, 300}, true, nullptr, Deadline::None,
       true, true},
      {"on the bottom edge: outside", HideMode::leave, PhysicalPosition{600, 830}, true, nullptr, Deadline::None,
       true, true},
      {"pointer unreadable: inside", HideMode::leave, std::nullopt, false, nullptr, Deadline::None, true, false},
      {"mode none", HideMode::none, kOutside, true, nullptr, Deadline::None, true, false},
      {"menu open", HideMode::leave, kOutside, true, "menu", Deadline::None, true, false},
      {"focus inside the toolbar", HideMode::leave, kOutside, true, "focus", Deadline::None, true, false},
      {"just moved", HideMode::leave, kOutside, true, nullptr, Deadline::Pending, true, false},
      {"moved long ago", HideMode::leave, kOutside, true, nullptr, Deadline::Expired, true, true},
      {"already hidden", HideMode::leave, kOutside, true, nullptr, Deadline::None, false, false},
  };
  auto window = window_of(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(row.shown ? window->show() : window->hide());
    set_mode(1, row.mode);
    m_app.set_cursor(row.pointer);
    set_entered(1, row.entered);
    {
      auto sources = visibility().interaction_sources.lock();
      (*sources)->erase(1);
      if (row.source) (**sources)[1].insert(row.source);
    }
    {
      auto deadlines = visibility().suppress_until.lock();
      (*deadlines)->erase(1);
      const auto now = m_app.clock().now();
      if (row.deadline == Deadline::Pending) (**deadlines)[1] = now + kAutoHideSuppression;
      // Not later than the next look's time: expired by then.
      if (row.deadline == Deadline::Expired) (**deadlines)[1] = now + kAutoHidePeriod;
    }
    // A hidden window must not be hidden again: that hide would fail loudly.
    if (!row.shown) window->failures().fail_always("hide", "hidden twice");
    const long pauses_before = pauses(1);
    tick();
    window->failures().clear();
    EXPECT_EQ(visible(1), row.shown && !row.hides);
    EXPECT_EQ(pauses(1) - pauses_before, row.hides ? 1 : 0);
    EXPECT_TRUE(m_lines.empty());
    // A pointer inside (or unreadable) marks a watched window as entered.
    if (row.mode == HideMode::leave && (!row.pointer || *row.pointer == kInside)) {
      EXPECT_TRUE(entered(1));
    }
    m_lines.clear();
  }
}

TEST_F(AutoHide, AWindowShownUnderThePointerHidesOnlyAfterThePointerEntersAndLeavesAgain) {
  set_mode(1, HideMode::leave);
  enter_and_leave();
  tick();
  ASSERT_FALSE(visible(1));

  // Shown again (as the shortcut does): the pointer has to come in once more.
  m_app.set_cursor(kOutside);
  ASSERT_TRUE(show_browser_on_cursor_screen(m_app, 1, *window_of(1)));
  m_app.set_cursor(PhysicalPosition{1900, 1000});  // beside the window, which stayed on this monitor
  tick(5);
  EXPECT_TRUE(visible(1));
  m_app.set_cursor(window_of(1)->outer_position().value());
  tick();
  m_app.set_cursor(PhysicalPosition{1900, 1000});
  tick();
  EXPECT_FALSE(visible(1));
}

TEST_F(AutoHide, SwitchingToLeaveWithThePointerOutsideHidesOnTheNextLook) {
  m_app.set_cursor(kOutside);
  tick(3);
  // In mode none the watcher sleeps: nothing is scheduled, however long it stays.
  EXPECT_EQ(m_runtime->pending(), 0u);
  ASSERT_TRUE(set_browser_hide_mode(m_app, make_browser_labels(1), HideMode::leave));
  EXPECT_TRUE(entered(1));
  tick();
  EXPECT_FALSE(visible(1));
}

TEST_F(AutoHide, ModeNoneNeverHidesAndBackToLeaveWatchesAgain) {
  const BrowserLabels labels = make_browser_labels(1);
  ASSERT_TRUE(set_browser_hide_mode(m_app, labels, HideMode::leave));
  ASSERT_TRUE(set_browser_hide_mode(m_app, labels, HideMode::none));
  // Entering and leaving in mode none changes nothing, and a second switch to
  // none leaves no second watcher behind.
  enter_and_leave();
  ASSERT_TRUE(set_browser_hide_mode(m_app, labels, HideMode::none));
  tick(10);
  EXPECT_TRUE(visible(1));
  EXPECT_EQ(m_runtime->pending(), 0u);
  ASSERT_TRUE(set_browser_hide_mode(m_app, labels, HideMode::leave));
  ASSERT_TRUE(set_browser_hide_mode(m_app, labels, HideMode::leave));
  EXPECT_EQ(m_runtime->pending(), 1u);
  m_app.set_cursor(kInside);
  tick(3);
  EXPECT_TRUE(visible(1));
  m_app.set_cursor(kOutside);
  tick();
  EXPECT_FALSE(visible(1));
}

TEST_F(AutoHide, InModeLeaveTheWatcherLooksOnlyWhileNoWindowEventWouldTellWhatComesNext) {
  set_mode(1, HideMode::leave);
  m_app.set_cursor(kOutside);
  tick();
  // Shown and never entered: the pointer's coming in will be told.
  EXPECT_EQ(m_runtime->pending(), 0u);
  m_app.set_cursor(kInside);
  EXPECT_EQ(m_runtime->pending(), 1u);
  tick();
  EXPECT_TRUE(entered(1));
  // Inside, followed by the crossing events: no look until it goes out.
  EXPECT_EQ(m_runtime->pending(), 0u);
  m_app.set_cursor(kOutside);
  tick();
  EXPECT_FALSE(visible(1));
  tick();
  EXPECT_EQ(m_runtime->pending(), 0u);  // hidden: nothing to decide until shown

  // Shown under the pointer, which then comes in; a grab takes the pointer's
  // events, and it leaves unseen: the watcher, looking again since the grab's
  // crossing, hides the window on the next look.
  m_app.set_cursor(kInside);
  ASSERT_TRUE(show_browser_on_cursor_screen(m_app, 1, *window_of(1)));
  tick(2);
  ASSERT_TRUE(visible(1));
  ASSERT_EQ(m_runtime->pending(), 0u);
  window_of(1)->emit_crossing(false);
  tick(3);
  EXPECT_TRUE(visible(1));
  EXPECT_EQ(m_runtime->pending(), 1u);
  m_app.move_cursor_unseen(kOutside);
  tick();
  EXPECT_FALSE(visible(1));
}

TEST_F(AutoHide, ClosingTheMenuOutsideTheWindowHidesItOnTheNextLook) {
  set_mode(1, HideMode::leave);
  ASSERT_TRUE(set_browser_interaction_active(m_app, make_browser_labels(1), "menu", true));
  enter_and_leave();
  tick(3);
  ASSERT_TRUE(visible(1));
  ASSERT_TRUE(set_browser_interaction_active(m_app, make_browser_labels(1), "menu", false));
  tick();
  EXPECT_FALSE(visible(1));
}

TEST_F(AutoHide, MovingTheWindowHoldsItBackUntil750MsAfterTheLastMove) {
  set_mode(1, HideMode::leave);
  enter_and_leave();
  auto window = window_of(1);
  for (int i = 0; i < 3; ++i) {
    WindowEvent moved;
    moved.kind = WindowEventKind::Moved;
    window->emit(moved);
    tick(2);
  }
  // 700 ms after the last move: still held.
  tick(5);
  EXPECT_TRUE(visible(1));
  // 900 ms after it the deadline has passed.
  tick(2);
  EXPECT_FALSE(visible(1));
}

TEST_F(AutoHide, AFailedHideIsReportedAndTriedAgain) {
  set_mode(1, HideMode::leave);
  enter_and_leave();
  window_of(1)->failures().fail_next("hide", "隐藏失败");
  content_of(1)->failures().fail_next("eval", "脚本失败");
  tick();
  EXPECT_TRUE(visible(1));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"MEDIA_PAUSE_BEFORE_HIDE_ERROR id=1 error=脚本失败",
                                               "AUTO_HIDE_ERROR id=1 error=隐藏失败"}));
  tick();
  EXPECT_FALSE(visible(1));
}

TEST_F(AutoHide, TheWatcherEndsWithItsRecordItsWindowOrTheProgram) {
  open();
  open();
  m_runtime->run_due();
  for (std::uint64_t id : {1, 2, 3}) set_mode(id, HideMode::leave);
  ASSERT_EQ(m_runtime->pending(), 3u);
  // Unreadable, the pointer counts as inside with no crossing to follow it:
  // every watcher goes on looking.
  m_app.set_cursor(std::nullopt);
  ASSERT_TRUE(close_browser_window(m_app, 2));  // record and window go
  m_runtime->run_due();                          // the close's own tasks, if any
  tick();
  EXPECT_EQ(m_runtime->pending(), 2u);
  (*m_states->lock_window_states())->erase(3);  // record gone, window left
  tick();
  EXPECT_EQ(m_runtime->pending(), 1u);
  visibility().quitting = true;
  tick();
  EXPECT_EQ(m_runtime->pending(), 0u);
}

TEST_F(AutoHide, HideAllStopsAtTheFirstFailureAndLeavesTheRestShown) {
  open();
  open();
  ASSERT_TRUE(window_of(2)->destroy());  // a saved record without a window is skipped
  open();
  window_of(3)->failures().fail_next("hide", "隐藏失败");
  EXPECT_EQ(hide_all_browser_windows(m_app).error(), "隐藏失败");
  EXPECT_FALSE(visible(1));
  EXPECT_TRUE(visible(3));
  EXPECT_TRUE(visible(4));
  EXPECT_EQ(pauses(1), 1);
  ASSERT_TRUE(hide_all_browser_windows(m_app));
  EXPECT_FALSE(visible(3));
  EXPECT_FALSE(visible(4));
}

TEST_F(AutoHide, PoisonedTablesNeverHideAndTheirOperationsDoNothing) {
  set_mode(1, HideMode::leave);
  enter_and_leave();
  visibility().pointer_entered.poison_for_testing();
  tick(3);
  EXPECT_TRUE(visible(1));
  mark_pointer_entered(visibility(), 1);
  reset_pointer_entered(visibility(), 1);
  suppress_auto_hide(visibility(), 1);
  forget_browser_visibility(visibility(), 1);
  EXPECT_TRUE(visible(1));
}

}  // namespace
}  // namespace wispane::testing
