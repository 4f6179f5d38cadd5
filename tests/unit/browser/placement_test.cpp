/*
 * Tests how browser windows are chosen, placed and shown across two side-by-side monitors: a
 * 1920x1080 one at the origin and a 1280x1024 one to its right, each with a work area that stops
 * short of its bottom edge. Each test opens windows through the fixture, moves the cursor and
 * calls one placement function. It then checks the window's position, size, visibility and focus,
 * and the shared visibility state (the last active browser and the pointer-entered flags).
 * Failures are injected by operation name on the app or on the window to pin down the text each
 * step returns.
 */
#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "window/placement.h"

namespace wispane::testing {
namespace {

class Placement : public BrowserFixture {
 protected:
  Placement() {
    // The trailing argument picks the primary monitor by index; here it is the left one.
    m_app.set_monitors({Monitor{"DP-1", {0, 0}, {1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                        Monitor{"DP-2", {1920, 0}, {1280, 1024}, {1920, 0, 1280, 984}, 1.0}},
                       0);
  }
};

TEST_F(Placement, TheTargetIsTheRequestedSavedBrowserElseTheLowest) {
  // With no window open, even the default request 0 has nothing to fall back to.
  EXPECT_EQ(resolve_target_browser(m_app, 0).error(), "当前没有浏览窗口");
  open();
  open();
  open();
  EXPECT_EQ(resolve_target_browser(m_app, 3).value(), 3u);
  EXPECT_EQ(resolve_target_browser(m_app, 0).value(), 1u);
  ASSERT_TRUE(close_browser_window(m_app, 1));
  // Id 1 was closed, so a request for it falls back to the lowest id still open, 2.
  EXPECT_EQ(resolve_target_browser(m_app, 1).value(), 2u);
  m_states->poison_for_testing(WindowStateStore::Lock::records);
  EXPECT_EQ(resolve_target_browser(m_app, 2).error(), "窗口状态不可用");
}

TEST_F(Placement, AWindowFromAnotherMonitorIsCentredUnderThePointerShownAndFocused) {
  open();
  auto window = window_of(1);
  ASSERT_TRUE(window->hide());
  ASSERT_TRUE(window->set_outer_position({100, 100}));
  reset_pointer_entered(visibility(), 1);
  mark_pointer_entered(visibility(), 1);
  visibility().last_active_browser = 0;
  m_app.set_cursor(PhysicalPosition{2500, 500});

  // The pointer is over the right monitor, so the window is centred in that monitor's work area: x
  // = 1920 + (1280 − 920) / 2 = 2100 and y = (984 − 620) / 2 = 182.
  ASSERT_TRUE(show_browser_on_cursor_screen(m_app, 1, *window));
  EXPECT_EQ(window->outer_position().value(), (PhysicalPosition{2100, 182}));
  EXPECT_EQ(window->inner_size().value(), (PhysicalSize{920, 620}));
  EXPECT_TRUE(window->is_visible().value());
  EXPECT_TRUE(window->focused());
  EXPECT_EQ(visibility().last_active_browser.load(), 1u);
  // Showing clears the pointer-entered flag that was set for this browser just before.
  EXPECT_FALSE((*visibility().pointer_entered.lock())->at(1));
}

TEST_F(Placement, AWindowInsideThePointersWorkAreaIsNotMovedOrResized) {
  open();
  auto window = window_of(1);
  m_app.set_cursor(PhysicalPosition{10, 10});
  // Any move or resize would fail the call, so success shows the window was left exactly where it
  // was.
  window->failures().fail_always("set_inner_size", "no resize expected");
  window->failures().fail_always("set_outer_position", "no move expected");
  EXPECT_TRUE(show_browser_on_cursor_screen(m_app, 1, *window));

  // Sticking out at the right edge of the same monitor: moved left, not resized.
  window->failures().clear();
  ASSERT_TRUE(window->set_outer_position({1200, 100}));
  window->failures().fail_always("set_inner_size", "no resize expected");
  ASSERT_TRUE(show_browser_on_cursor_screen(m_app, 1, *window));
  // Its right edge would reach 1200 + 920 = 2120, past the work area's 1920, so x becomes 1920 −
  // 920 = 1000 while y stays.
  EXPECT_EQ(window->outer_position().value(), (PhysicalPosition{1000, 100}));
}

TEST_F(Placement, WithThePointerOverNoMonitorTheWindowIsShownInPlace) {
  open();
  auto window = window_of(1);
  ASSERT_TRUE(window->hide());
  const PhysicalPosition before = window->outer_position().value();
  m_app.set_cursor(PhysicalPosition{-5000, -5000});
  ASSERT_TRUE(show_browser_on_cursor_screen(m_app, 1, *window));
  EXPECT_EQ(window->outer_position().value(), before);
  EXPECT_TRUE(window->is_visible().value());
}

TEST_F(Placement, EachFailingStepAnswersItsOwnText) {
  open();
  auto window = window_of(1);
  ASSERT_TRUE(window->set_outer_position({2000, 100}));
  m_app.set_cursor(PhysicalPosition{10, 10});
  struct Case {
    const char* operation;
    bool on_app;
    const char* expected;
  } const cases[] = {
      {"cursor_position", true, "读取鼠标所在屏幕失败：boom"},
      {"monitor_at", true, "定位鼠标所在屏幕失败：boom"},
      {"current_monitor", false, "读取窗口所在屏幕失败：boom"},
      {"outer_position", false, "boom"},
      {"outer_size", false, "boom"},
      {"set_outer_position", false, "移动窗口到当前屏幕失败：boom"},
      {"show", false, "boom"},
      {"unminimize", false, "boom"},
      {"set_focus", false, "boom"},
  };
  for (const Case& c : cases) {
    // Each case is reset to the right monitor while the pointer stays on the left one, so every
    // run has to move the window and can reach the step under test.
    ASSERT_TRUE(window->set_outer_position({2000, 100}));
    (c.on_app ? m_app.failures() : window->failures()).fail_next(c.operation, "boom");
    EXPECT_EQ(show_browser_on_cursor_screen(m_app, 1, *window).error(), c.expected) << c.operation;
  }
  // Cut down to the work area, the resize comes first and fails alone.
  ASSERT_TRUE(window->set_outer_position({2000, 100}));
  // 3000 is wider than either work area, so the window must be cut down before it can be moved.
  ASSERT_TRUE(window->set_inner_size({3000, 620}));
  window->failures().fail_next("set_inner_size", "boom");
  EXPECT_EQ(show_browser_on_cursor_screen(m_app, 1, *window).error(), "调整当前屏幕窗口尺寸失败：boom");
  // The unchanged position shows that no move was tried once the resize failed.
  EXPECT_EQ(window->outer_position().value(), (PhysicalPosition{2000, 100}));

  // Without a saved record nothing changes, the last active browser included.
  visibility().last_active_browser = 7;
  (*m_states->lock_window_states())->erase(1);
  EXPECT_EQ(show_browser_on_cursor_screen(m_app, 1, *window).error(), "找不到窗口状态");
  EXPECT_EQ(visibility().last_active_browser.load(), 7u);
}

TEST_F(Placement, ShowAllGathersTheSavedWindowsOnThePointersMonitor) {
  open();
  open();
  open();
  for (std::uint64_t id : {1, 2, 3}) ASSERT_TRUE(window_of(id)->hide());
  // A record whose window has disappeared is skipped (destroying keeps it).
  ASSERT_TRUE(window_of(2)->destroy());
  m_app.set_cursor(PhysicalPosition{2500, 500});
  ASSERT_TRUE(show_all_browser_windows(m_app));
  for (std::uint64_t id : {1, 3}) {
    EXPECT_TRUE(window_of(id)->is_visible().value());
    // An x of at least 1920 puts each shown window on the right monitor, the one under the
    // pointer.
    EXPECT_GE(window_of(id)->outer_position()->x, 1920);
  }
  // The last window shown, 3, becomes the last active browser.
  EXPECT_EQ(visibility().last_active_browser.load(), 3u);
}

TEST_F(Placement, TheLauncherIsShownOrReportedGone) {
  // Until a window labelled "main" exists, the call fails with this text.
  EXPECT_EQ(show_main_window(m_app).error(), "主窗口已关闭，请重新打开应用");
  ASSERT_TRUE(m_app.create_window({.label = "main", .visible = false, .page_url = "index.html"}));
  ASSERT_TRUE(show_main_window(m_app));
  EXPECT_TRUE(m_app.fake_window("main")->is_visible().value());
  EXPECT_TRUE(m_app.fake_window("main")->focused());
}

}  // namespace
}  // namespace wispane::testing
