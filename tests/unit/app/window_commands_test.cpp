/*
 * Tests the main page's commands over browser windows: listing, focus, show, hide and close of one
 * window, the same for all windows, and a toolbar closing its own window. Each command is sent
 * through `call(label, command, args)`. Its answer depends on the browser registry, the saved
 * records in `m_states` and the fake windows agreeing, and the tests break each of these in turn.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/auto_hide.h"
#include "command_fixture.h"

namespace wispane::testing {
namespace {

class WindowCommands : public CommandFixture {};

// A blank title falls back to the address. "visible" comes from the window itself, while pinning
// and hide mode come from the saved record.
TEST_F(WindowCommands, TheListingShowsTitlesOrAddressesVisibilityAndSavedSettings) {
  EXPECT_EQ(call("main", "list_browser_windows"), "[]");
  open("https://example.com/a");
  open("https://example.org/");
  content_of(1)->emit_title(" \t ");
  content_of(2)->emit_title("示例");
  ASSERT_TRUE(window_of(2)->hide());
  ASSERT_TRUE(update_window_state_settings(*m_states, 2, {.always_on_top = false, .hide_mode = HideMode::leave}));

  EXPECT_EQ(call("main", "list_browser_windows"),
            R"([{"browserId":1,"title":"https://example.com/a","url":"https://example.com/a","visible":true,)"
            R"("alwaysOnTop":true,"hideMode":"none"},)"
            R"({"browserId":2,"title":"示例","url":"https://example.org/","visible":false,)"
            R"("alwaysOnTop":false,"hideMode":"leave"}])");

  // All or nothing: one missing record fails the whole listing.
  (*m_states->lock_window_states())->erase(2);
  // With one record erased, the whole listing fails rather than leaving that window out. A toolbar
  // page may not list windows.
  EXPECT_EQ(call("main", "list_browser_windows"), "找不到窗口状态");
  EXPECT_EQ(call("browser-toolbar-1", "list_browser_windows"), "远程网页无权调用本地命令");
}

TEST_F(WindowCommands, PerWindowCommandsRefuseAnUnregisteredIdBeforeAnythingElse) {
  open();
  for (const char* command :
       {"focus_browser_window", "show_browser_window", "hide_browser_window", "close_browser_window"}) {
    SCOPED_TRACE(command);
    // Id 0 and id 2 are not registered. A toolbar caller is refused even for the registered id 1,
    // and -1 fails argument parsing as invalid args.
    for (std::uint64_t id : {0, 2}) EXPECT_EQ(call("main", command, {{"browserId", id}}), "浏览窗口已关闭或未注册");
    EXPECT_EQ(call("browser-toolbar-1", command, {{"browserId", 1}}), "远程网页无权调用本地命令");
    EXPECT_EQ(call("main", command, {{"browserId", -1}}).rfind("invalid args `browserId` for command `", 0), 0u);
  }
  // None of the refused calls hid window 1.
  EXPECT_TRUE(window_of(1)->is_visible().value());
}

// Hiding runs the media pause script on the content page. Both focus and show make the window
// visible, give it focus and record it as the last active browser; that value is reset to 0 first
// so the check means something.
TEST_F(WindowCommands, FocusAndShowBringTheWindowUnderThePointerAndHidePausesItsMedia) {
  open();
  m_app.set_cursor(PhysicalPosition{10, 10});
  for (const char* command : {"focus_browser_window", "show_browser_window"}) {
    ASSERT_EQ(call("main", "hide_browser_window", {{"browserId", 1}}), "null");
    EXPECT_FALSE(window_of(1)->is_visible().value());
    EXPECT_EQ(content_of(1)->scripts().back(), kMediaPauseScript);
    visibility().last_active_browser = 0;
    EXPECT_EQ(call("main", command, {{"browserId", 1}}), "null") << command;
    EXPECT_TRUE(window_of(1)->is_visible().value()) << command;
    EXPECT_TRUE(window_of(1)->focused()) << command;
    EXPECT_EQ(visibility().last_active_browser.load(), 1u) << command;
  }
}

TEST_F(WindowCommands, ARegisteredBrowserWithoutItsWindowIsReportedClosed) {
  set_keep_running(true);
  open();
  ASSERT_TRUE(window_of(1)->destroy());
  (*lock_browser_registry(manager()))
      ->entries.emplace(1, BrowserEntry::create(make_browser_labels(1), "https://example.com/"));
  for (const char* command : {"focus_browser_window", "show_browser_window", "hide_browser_window"})
    EXPECT_EQ(call("main", command, {{"browserId", 1}}), "浏览窗口已关闭") << command;
  EXPECT_EQ(call("main", "list_browser_windows"), "浏览窗口已关闭");
  EXPECT_EQ(call("main", "close_browser_window", {{"browserId", 1}}), "当前浏览窗口已关闭");
}

TEST_F(WindowCommands, ShowAllAndHideAllActOnEverySavedWindow) {
  open();
  open();
  m_app.set_cursor(PhysicalPosition{10, 10});
  EXPECT_EQ(call("main", "hide_all_browser_windows"), "null");
  EXPECT_FALSE(window_of(1)->is_visible().value());
  EXPECT_FALSE(window_of(2)->is_visible().value());
  EXPECT_EQ(call("main", "show_all_browser_windows"), "null");
  EXPECT_TRUE(window_of(1)->is_visible().value());
  EXPECT_TRUE(window_of(2)->is_visible().value());
}

// Close-all with no windows succeeds. With 2 already closed, the destroy failure of 3 stops the
// loop after 1 and leaves 3 and 4 live. A second call then closes the rest and leaves the listing
// empty.
TEST_F(WindowCommands, CloseAllClosesInIdOrderAndStopsAtTheFirstFailure) {
  set_keep_running(true);
  EXPECT_EQ(call("main", "close_all_browser_windows"), "null");
  for (int i = 0; i < 4; ++i) open();
  ASSERT_EQ(call("main", "close_browser_window", {{"browserId", 2}}), "null");
  window_of(3)->failures().fail_next("destroy", "销毁失败");
  EXPECT_EQ(call("main", "close_all_browser_windows"), "销毁失败");
  EXPECT_FALSE(is_live(1));
  EXPECT_TRUE(is_live(3));
  EXPECT_TRUE(is_live(4));
  EXPECT_EQ(call("main", "close_all_browser_windows"), "null");
  EXPECT_EQ(call("main", "list_browser_windows"), "[]");
}

// `close_browser` closes only the caller's own browser, here 2. Callers other than a toolbar,
// including a resize border, are refused.
TEST_F(WindowCommands, AToolbarClosesItsOwnWindowOnly) {
  set_keep_running(true);
  open();
  open();
  EXPECT_EQ(call("browser-toolbar-2", "close_browser"), "null");
  EXPECT_FALSE(is_live(2));
  EXPECT_TRUE(is_live(1));
  EXPECT_EQ(call("main", "close_browser"), "命令只能由浏览器工具栏调用");
  EXPECT_EQ(call("browser-resize-west-1", "close_browser"), "命令只能由浏览器工具栏调用");
}

}  // namespace
}  // namespace wispane::testing
