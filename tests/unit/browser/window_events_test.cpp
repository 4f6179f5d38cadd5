/*
 * Checks how a browser window reacts to its events. Moves and resizes update the in-memory record
 * at once, hold off auto-hide and reach the state file 250 ms after the last one, except while the
 * window is full screen. An orderly close removes the record, pauses media, destroys the window
 * and forgets its bookkeeping; a failed write stops it before the media are touched, and a failed
 * destroy writes the record back. Focus events keep the last active browser, except that a focus
 * the desktop hands on after a window hid leaves the hidden one last active. The fixture supplies
 * the clocks, the state store, the captured error lines and the exit count.
 */
#include "browser/window_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "browser_fixture.h"

namespace wispane::testing {
namespace {

using namespace std::chrono_literals;

class WindowEvents : public BrowserFixture {
 protected:
  void emit(std::uint64_t id, WindowEvent event) { window_of(id)->emit(event); }
  static WindowEvent event(WindowEventKind kind) {
    WindowEvent e;
    e.kind = kind;
    return e;
  }
  // The in-memory record; record_in_file reads the one written to disk and gives an empty record
  // when the id is absent.
  WindowRecord record(std::uint64_t id) { return find_window_state(*m_states, id).value(); }
  WindowRecord record_in_file(std::uint64_t id) {
    const StateFile file = decode_window_state(read_file(state_path()).value()).value();
    for (const WindowRecord& r : file.windows)
      if (r.id == id) return r;
    return {};
  }
  // Auto-hide is held off while the window's deadline lies after the current clock time.
  bool suppressed(std::uint64_t id) {
    auto deadlines = visibility().suppress_until.lock();
    auto found = (*deadlines)->find(id);
    return found != (*deadlines)->end() && found->second > visibility().clock().now();
  }
};

TEST_F(WindowEvents, MovesAreSavedOnce250MsAfterTheLastAndHoldOffAutoHide) {
  open();
  auto window = window_of(1);
  // Three moves 100 ms apart; each restarts the 250 ms save delay, so nothing is written while
  // they come.
  for (int x : {10, 20, 30}) {
    ASSERT_TRUE(window->set_outer_position({x, 5}));
    WindowEvent moved = event(WindowEventKind::Moved);
    moved.position = {x, 5};
    window->emit(moved);
    m_runtime->advance(100ms);
  }
  EXPECT_TRUE(suppressed(1));
  EXPECT_EQ(record(1).x, 30);
  EXPECT_EQ(record_in_file(1).x, 500);  // not yet written
  // 100 ms have passed since the last move; 149 more make 249 and the file still holds x 500, the
  // value written when the window was opened.
  m_runtime->advance(149ms);
  EXPECT_EQ(record_in_file(1).x, 500);
  // The 250th millisecond writes the last position, x 30 and y 5.
  m_runtime->advance(1ms);
  EXPECT_EQ(record_in_file(1).x, 30);
  EXPECT_EQ(record_in_file(1).y, 5);
}

TEST_F(WindowEvents, ResizesRelayoutKeepingTheToolbarExpanded) {
  open();
  (*lock_browser_registry(manager()))->entries.at(1).toolbar_expanded = true;
  auto window = window_of(1);
  ASSERT_TRUE(window->set_inner_size({700, 400}));
  WindowEvent resized = event(WindowEventKind::Resized);
  resized.inner_size = {700, 400};
  window->emit(resized);
  // The toolbar spans the whole 700 by 400 window, and the content starts at y 54, so its height
  // is 400 - 54 = 346.
  EXPECT_EQ(*toolbar_of(1)->size(), (LogicalSize{700, 400}));
  EXPECT_EQ(*content_of(1)->position(), (LogicalPosition{0, 54}));
  EXPECT_EQ(*content_of(1)->size(), (LogicalSize{700, 346}));
  EXPECT_TRUE(suppressed(1));
  EXPECT_EQ(record(1).width, 700u);
  EXPECT_EQ(record(1).height, 400u);
  m_runtime->advance(250ms);
  EXPECT_EQ(record_in_file(1).height, 400u);
}

TEST_F(WindowEvents, APageShownFullScreenLeavesTheWindowItsOwnPlace) {
  open();
  auto window = window_of(1);
  const WindowRecord before = record(1);
  // In full screen the page is still laid out, 1080 - 54 = 1026 high, but neither the record nor
  // the file takes the full-screen geometry.
  window->set_full_screen(true);
  ASSERT_TRUE(window->set_outer_position({0, 0}));
  ASSERT_TRUE(window->set_inner_size({1920, 1080}));
  WindowEvent resized = event(WindowEventKind::Resized);
  resized.inner_size = {1920, 1080};
  window->emit(resized);
  emit(1, event(WindowEventKind::Moved));
  m_runtime->advance(250ms);
  EXPECT_EQ(*content_of(1)->size(), (LogicalSize{1920, 1026}));  // the page still fills the window
  EXPECT_EQ((std::vector<std::int64_t>{record(1).x, record(1).y, record(1).width, record(1).height}),
            (std::vector<std::int64_t>{before.x, before.y, before.width, before.height}));
  EXPECT_EQ(record_in_file(1).width, before.width);

  // Once full screen ends, a resize is recorded again.
  window->set_full_screen(false);
  ASSERT_TRUE(window->set_inner_size({900, 600}));
  resized.inner_size = {900, 600};
  window->emit(resized);
  EXPECT_EQ(record(1).width, 900u);
}

TEST_F(WindowEvents, ReportsGeometryThatCannotBeStored) {
  open();
  (void)(*m_states->lock_window_states())->erase(1);
  emit(1, event(WindowEventKind::Moved));
  EXPECT_EQ(m_lines, std::vector<std::string>{"WINDOW_STATE_GEOMETRY_ERROR id=1 error=找不到窗口状态"});

  // An unreadable position stops the recording without a line.
  m_lines.clear();
  // An unreadable position ends the handling silently, unlike a missing record.
  window_of(1)->failures().fail_next("outer_position", "不可读");
  emit(1, event(WindowEventKind::Moved));
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(WindowEvents, CloseRequestRemovesTheRecordPausesMediaThenDestroysAndForgets) {
  open();
  open("https://example.org/");
  auto window = window_of(1);
  auto content = content_of(1);
  (*visibility().interaction_sources.lock())->insert({1, {"menu"}});
  EXPECT_FALSE(window->request_close());  // the close itself destroys the window
  EXPECT_TRUE(window->destroyed());
  EXPECT_EQ(content->scripts().back(), std::string(kMediaPauseScript));
  EXPECT_TRUE(content->closed());
  EXPECT_FALSE(is_live(1));
  EXPECT_FALSE(find_window_state(*m_states, 1));
  // The file now holds only window 2, the one still open.
  EXPECT_EQ(ids_in_state_file(), std::vector<std::uint64_t>{2});
  EXPECT_FALSE((*visibility().interaction_sources.lock())->contains(1));
  EXPECT_FALSE((*visibility().pointer_entered.lock())->contains(1));
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
  EXPECT_EQ(m_exits, 0);  // another window is left
}

TEST_F(WindowEvents, WhileQuittingAWindowClosesNativelyAndKeepsItsRecord) {
  open();
  // While quitting, the close is left to the platform and the record stays both in memory and in
  // the file.
  visibility().quitting = true;
  EXPECT_TRUE(window_of(1)->request_close());
  EXPECT_FALSE(is_live(1));
  EXPECT_TRUE(find_window_state(*m_states, 1));
  EXPECT_EQ(ids_in_state_file(), std::vector<std::uint64_t>{1});
}

TEST_F(WindowEvents, WhileExitingClosingKeepsTheRecord) {
  open();
  // mark_exiting makes an orderly close keep the record as well.
  m_states->mark_exiting();
  ASSERT_TRUE(close_browser_window(m_app, 1));
  EXPECT_FALSE(window_of(1));
  EXPECT_TRUE(find_window_state(*m_states, 1));
}

TEST_F(WindowEvents, AFailedWriteKeepsTheWindowOpenAndTheRecordInMemory) {
  open();
  // The state file cannot be written, so the close stops before the media are paused and the
  // window stays open.
  break_state_folder();
  EXPECT_FALSE(window_of(1)->request_close());
  ASSERT_EQ(m_lines.size(), 1u);
  EXPECT_TRUE(m_lines[0].starts_with("BROWSER_CLOSE_ERROR id=1 error=")) << m_lines[0];
  EXPECT_FALSE(window_of(1)->destroyed());
  EXPECT_TRUE(is_live(1));
  EXPECT_TRUE(find_window_state(*m_states, 1));
  EXPECT_TRUE(content_of(1)->scripts().empty());  // the media were not touched

  // After the folder is repaired, the record kept in memory is saved again.
  repair_state_folder();
  ASSERT_TRUE(save_window_state(*m_states));
  EXPECT_EQ(ids_in_state_file(), std::vector<std::uint64_t>{1});
}

TEST_F(WindowEvents, CloseFailuresNameTheirCause) {
  // Browser 3 was never opened, so the close fails before anything else.
  EXPECT_EQ(close_browser_window(m_app, 3).error(), "浏览窗口已关闭或未注册");

  open();
  (void)(*m_states->lock_window_states())->erase(1);
  EXPECT_EQ(close_browser_window(m_app, 1).error(), "找不到窗口状态");
  EXPECT_FALSE(window_of(1)->destroyed());
}

TEST_F(WindowEvents, AWindowThatCannotBeDestroyedGetsItsRecordBack) {
  open();
  // The destroy fails after the record was removed and the media paused; the record is written
  // back and the window stays live.
  window_of(1)->failures().fail_next("destroy", "销毁失败");
  EXPECT_EQ(close_browser_window(m_app, 1).error(), "销毁失败");
  EXPECT_TRUE(is_live(1));
  EXPECT_EQ(ids_in_state_file(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(content_of(1)->scripts().back(), std::string(kMediaPauseScript));  // paused, still open

}

TEST_F(WindowEvents, ReportsBothFailuresWhenTheRecordCannotBeStoredAgain) {
  open();
  // While exiting the record is not removed, so the only write is the restore.
  m_states->mark_exiting();
  break_state_folder();
  window_of(1)->failures().fail_next("destroy", "销毁失败");
  auto closed = close_browser_window(m_app, 1);
  ASSERT_FALSE(closed);
  // The error names the destroy failure first, then the failure to write the record back, and the
  // latter carries the operating system's error text.
  EXPECT_TRUE(closed.error().starts_with("关闭窗口失败：销毁失败；恢复窗口记录失败：")) << closed.error();
  EXPECT_NE(closed.error().find("os error"), std::string::npos);
  EXPECT_TRUE(is_live(1));
}

TEST_F(WindowEvents, AMediaPauseFailureIsReportedAndTheCloseGoesOn) {
  open();
  // A failed media pause is reported as a line, but the window is still closed.
  content_of(1)->failures().fail_next("eval", "脚本失败");
  ASSERT_TRUE(close_browser_window(m_app, 1));
  // The web views went with their window: no child close is reported.
  EXPECT_EQ(m_lines, std::vector<std::string>{"MEDIA_PAUSE_BEFORE_CLOSE_ERROR id=1 error=脚本失败"});
  EXPECT_FALSE(is_live(1));
  // The toolbar web view went with its window.
  EXPECT_FALSE(m_app.webview("browser-toolbar-1"));
}

TEST_F(WindowEvents, TheLastWindowEndsTheProgramOnlyWhenTheUserSaidSo) {
  // With keep_running on, closing the last window neither ends the program nor marks it quitting.
  set_keep_running(true);
  open();
  ASSERT_TRUE(close_browser_window(m_app, 1));
  EXPECT_EQ(m_exits, 0);
  EXPECT_FALSE(visibility().quitting);

  set_keep_running(false);
  // Ids keep counting, so these windows are 2 and 3; only closing the last of them ends the
  // program and sets quitting.
  open();
  open();
  ASSERT_TRUE(close_browser_window(m_app, 2));
  EXPECT_EQ(m_exits, 0);
  ASSERT_TRUE(close_browser_window(m_app, 3));
  EXPECT_EQ(m_exits, 1);
  EXPECT_TRUE(visibility().quitting);
}

TEST_F(WindowEvents, FocusMarksTheLastActiveBrowserAndItsLossClearsTheToolbarSources) {
  open();
  open();
  emit(1, event(WindowEventKind::Focused));
  EXPECT_EQ(visibility().last_active_browser.load(), 1u);
  (*visibility().interaction_sources.lock())->insert({1, {"focus", "pointer"}});
  (*visibility().interaction_sources.lock())->insert({2, {"menu"}});
  emit(1, event(WindowEventKind::FocusLost));
  EXPECT_FALSE((*visibility().interaction_sources.lock())->contains(1));
  EXPECT_TRUE((*visibility().interaction_sources.lock())->contains(2));

  // A poisoned lock makes the focus-lost handling skip its cleanup without failing.
  visibility().interaction_sources.poison_for_testing();
  emit(2, event(WindowEventKind::FocusLost));  // skipped, nothing breaks
}

// What the desktop does after a window hid with the focus, and what the user
// does; the last active browser is what the shortcut and a second launch bring
// back. Three windows, 3 built last.
TEST_F(WindowEvents, AFocusHandedOnBecauseAWindowHidLeavesTheHiddenOneTheLastActive) {
  enum class Do { Focus, Lose, LoseToGrab, Hide, Input, Wait2s };
  struct Step {
    Do what;
    std::uint64_t id = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::uint64_t last_active;
  };
  const std::vector<Case> cases = {
      {"the desktop hands the focus on", {{Do::Focus, 1}, {Do::Hide, 1}, {Do::Lose, 1}, {Do::Focus, 2}}, 1},
      {"the hidden window comes back first and the hand-over is late",
       {{Do::Focus, 1}, {Do::Hide, 1}, {Do::Focus, 1}, {Do::Lose, 1}, {Do::Focus, 2}},
       1},
      {"the user then clicks or types in the window that got it",
       {{Do::Focus, 1}, {Do::Hide, 1}, {Do::Lose, 1}, {Do::Focus, 2}, {Do::Input, 2}},
       2},
      {"the user then switches to another window",
       {{Do::Focus, 1}, {Do::Hide, 1}, {Do::Lose, 1}, {Do::Focus, 2}, {Do::Lose, 2}, {Do::Focus, 3}},
       3},
      {"the desktop gave the focus elsewhere and the user switches later",
       {{Do::Focus, 1}, {Do::Hide, 1}, {Do::Lose, 1}, {Do::Wait2s}, {Do::Focus, 2}},
       2},
      {"the window hid without the focus", {{Do::Focus, 2}, {Do::Lose, 2}, {Do::Hide, 1}, {Do::Focus, 3}}, 3},
      {"the shortcut's key holds the focus as the window hides",
       {{Do::Focus, 1}, {Do::LoseToGrab, 1}, {Do::Hide, 1}, {Do::Focus, 2}},
       1},
      {"a keyboard grab takes the focus from the window that got it for a moment",
       {{Do::Focus, 1}, {Do::Hide, 1}, {Do::Lose, 1}, {Do::Focus, 2}, {Do::LoseToGrab, 2}, {Do::Focus, 2}},
       1},
  };
  // Three windows are opened once and shared by all cases, so each case first resets the shared
  // state.
  for (int i = 0; i < 3; ++i) open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every window is shown again, 3 is last active, none focused, and 5 s pass so no hand-over
    // from the case before is still expected.
    for (std::uint64_t id : {1, 2, 3}) ASSERT_TRUE(window_of(id)->show());
    visibility().last_active_browser.exchange(3);
    visibility().focused_browser.exchange(0);
    m_app.clock().advance(5s);  // every earlier expectation is over
    for (const Step& step : c.steps) {
      switch (step.what) {
        case Do::Focus: emit(step.id, event(WindowEventKind::Focused)); break;
        case Do::Lose: emit(step.id, event(WindowEventKind::FocusLost)); break;
        case Do::LoseToGrab: {
          WindowEvent lost = event(WindowEventKind::FocusLost);
          // desktop_keeps_active marks a focus loss to a keyboard grab, which is not treated as
          // the window giving up the focus.
          lost.desktop_keeps_active = true;
          emit(step.id, lost);
          break;
        }
        case Do::Input: emit(step.id, event(WindowEventKind::UserInput)); break;
        // Hiding through hide_browser_window starts the hand-over bookkeeping that the later focus
        // events are checked against.
        case Do::Hide: ASSERT_TRUE(hide_browser_window(m_app, step.id, *window_of(step.id))); break;
        // Two seconds are longer than a hand-over is expected, so a focus after this wait counts
        // as the user's own switch.
        case Do::Wait2s: m_app.clock().advance(2s); break;
      }
    }
    EXPECT_EQ(visibility().last_active_browser.load(), c.last_active);
  }

  // Unusable bookkeeping of the hand-over: every focus counts, as it did.
  visibility().focus_handover.poison_for_testing();
  emit(1, event(WindowEventKind::Focused));
  ASSERT_TRUE(hide_browser_window(m_app, 1, *window_of(1)));
  emit(2, event(WindowEventKind::Focused));
  EXPECT_EQ(visibility().last_active_browser.load(), 2u);
}

TEST_F(WindowEvents, ADestroyedWindowIsForgottenWhicheverWayItWent) {
  open();
  // A destroy outside the orderly close still forgets the window, but its record stays.
  ASSERT_TRUE(window_of(1)->destroy());
  EXPECT_FALSE(is_live(1));
  EXPECT_TRUE(find_window_state(*m_states, 1));  // only the orderly close removes it
}

}  // namespace
}  // namespace wispane::testing
