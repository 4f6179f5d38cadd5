/*
 * Tests what a second launch of the program does, by calling on_second_instance on the
 * ShellFixture's fake platform. Each test first hides windows, moves the cursor, or breaks a
 * window or the launcher. It then launches again and checks which window ends up visible and
 * focused. A hidden browser window is preferred, and the launcher is the fallback. The new
 * launch's arguments open no window, and no diagnostic line is written in any case.
 */
#include "app/second_instance.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace wispane::testing {
namespace {

class SecondInstance : public ShellFixture {
 protected:
  // The argument list carries an unknown flag and a URL, and the working folder is /tmp; the tests
  // check that neither opens a window.
  void launch_again() { on_second_instance(m_app, {"wispane", "--anything", "https://example.org/"}, "/tmp"); }
};

TEST_F(SecondInstance, BringsTheHiddenBrowserWindowOntoTheMouseMonitorAndLeavesTheLauncher) {
  // Two side-by-side monitors, each 1920 wide. The cursor at x=2500 falls on the right one, so
  // after the show the window's x must be at least 1920.
  m_app.set_monitors({Monitor{"left", {0, 0}, {1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                      Monitor{"right", {1920, 0}, {1920, 1080}, {1920, 0, 1920, 1040}, 1.0}},
                     0);
  open();
  ASSERT_TRUE(window_of(1)->hide());
  ASSERT_TRUE(m_main->hide());
  m_app.set_cursor(PhysicalPosition{2500, 400});
  launch_again();
  EXPECT_TRUE(visible(1));
  EXPECT_TRUE(window_of(1)->focused());
  EXPECT_GE(window_of(1)->outer_position()->x, 1920);
  // Only the browser window is brought back; the launcher stays hidden.
  EXPECT_FALSE(main_window().is_visible().value());
  // The arguments of the new launch open nothing.
  EXPECT_FALSE(is_live(2));
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(SecondInstance, ShowsTheLowestSavedWindowWhenTheLastActiveOneIsGone) {
  open();
  open();
  open();
  for (std::uint64_t id : {1, 2, 3}) ASSERT_TRUE(window_of(id)->hide());
  // The last active id is set by hand to 3, and then window 3 is closed so that id has no saved
  // state. The launch must show id 1, the lowest one left, and leave 2 hidden.
  visibility().last_active_browser = 3;
  window_of(3)->request_close();
  // run_pending lets the close request finish before the saved state is checked.
  m_app.run_pending();
  ASSERT_FALSE(find_window_state(*m_states, 3));
  launch_again();
  EXPECT_TRUE(visible(1));
  EXPECT_FALSE(visible(2));
}

TEST_F(SecondInstance, WithoutABrowserWindowShowsTheHiddenLauncher) {
  ASSERT_TRUE(m_main->hide());
  // The launcher is minimized as well as hidden, so the test checks that both are undone and that
  // it gets the focus.
  main_window().set_minimized(true);
  launch_again();
  EXPECT_TRUE(main_window().is_visible().value());
  EXPECT_FALSE(main_window().is_minimized().value());
  EXPECT_TRUE(main_window().focused());
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(SecondInstance, AFailedShowFallsBackToTheLauncherSilently) {
  open();
  ASSERT_TRUE(window_of(1)->hide());
  ASSERT_TRUE(m_main->hide());
  // The browser window's next show fails. The launcher is shown instead, and no line is written.
  window_of(1)->failures().fail_next("show", "显示失败");
  launch_again();
  EXPECT_TRUE(main_window().is_visible().value());
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(SecondInstance, AMissingLauncherIsSilentToo) {
  // With no launcher window at all, the launch still writes nothing.
  ASSERT_TRUE(m_main->destroy());
  launch_again();
  EXPECT_TRUE(m_lines.empty());
}

}  // namespace
}  // namespace wispane::testing
