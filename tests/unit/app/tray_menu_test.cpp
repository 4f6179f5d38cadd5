/*
 * Tests the tray. `tray_description` turns an `AppConfig` into the tray's id, title, icon and
 * menu, and `build_tray` installs that description through the fake tray facility. A click on an
 * entry goes through `on_menu_event` to that entry's action. Failures are not returned; they are
 * written as lines that the fixture collects in `m_lines`. "new-window" only queues a task on the
 * runtime, and that task then waits for the main thread to create the window.
 */
#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include <thread>
#include <variant>

#include "shell_fixture.h"

namespace wispane::testing {
namespace {

using Kind = TrayMenuEntry::Kind;

// With the product name "Wispane", the id is "wispane" and the title is the name unchanged. The
// icon is kept as a `WindowIcon` with the same pixels. Separators carry an empty id and an empty
// text.
TEST(TrayDescription, ListsTheSevenEntriesInOrderWithTheProductNameAndIcon) {
  AppConfig config;
  config.product_name = "Wispane";
  config.default_window_icon = WindowIcon{1, 1, {6, 39, 27, 255}};
  const TrayDescription tray = tray_description(config);
  EXPECT_EQ(tray.id, "wispane");
  EXPECT_EQ(tray.title, "Wispane");
  ASSERT_TRUE(std::holds_alternative<WindowIcon>(tray.icon));
  EXPECT_EQ(std::get<WindowIcon>(tray.icon).rgba, config.default_window_icon.rgba);

  struct Expected {
    Kind kind;
    const char* id;
    const char* text;
  };
  const Expected expected[] = {
      {Kind::Item, "new-window", "新建悬浮窗口"}, {Kind::Item, "show-all", "显示全部窗口"},
      {Kind::Item, "hide-all", "隐藏全部窗口"},   {Kind::Separator, "", ""},
      {Kind::Item, "settings", "设置"},           {Kind::Separator, "", ""},
      {Kind::Item, "quit", "退出"},
  };
  ASSERT_EQ(tray.menu.size(), std::size(expected));
  for (size_t i = 0; i < tray.menu.size(); ++i) {
    EXPECT_EQ(tray.menu[i].kind, expected[i].kind) << i;
    EXPECT_EQ(tray.menu[i].id, expected[i].id) << i;
    EXPECT_EQ(tray.menu[i].text, expected[i].text) << i;
  }
  EXPECT_TRUE(validate_tray_description(tray));
}

// A default configuration has no icon, so the description holds `std::monostate` rather than an
// image.
TEST(TrayDescription, HasNoImageWhenTheConfigurationHasNoIcon) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(tray_description(AppConfig{}).icon));
}

using TrayBuild = ShellFixture;

// A build failure carries the facility's own error text unchanged.
TEST_F(TrayBuild, AFailureIsTheFacilityText) {
  m_tray->fail_next_build("托盘不可用");
  Status built = build_tray(m_app);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "托盘不可用");
}

class TrayMenu : public ShellFixture {
 protected:
  // Each test starts with the tray built. `click` fails the test if the fake tray has no entry
  // with that id.
  void SetUp() override { ASSERT_TRUE(build_tray(m_app)); }
  void click(std::string_view id) { ASSERT_TRUE(m_tray->click(id)) << id; }
};


// Quit sets the quitting flag, releases every shortcut and exits with 0. The saved records of
// windows 1 and 2 stay in the state file, and no error line is written.
TEST_F(TrayMenu, QuitSetsQuittingReleasesTheShortcutsAndExitsKeepingTheRecords) {
  ASSERT_TRUE(m_shortcuts->register_shortcut("Ctrl+Alt+B", [](const KeyCombination&, ShortcutEvent) {}));
  open();
  open();
  click("quit");
  EXPECT_TRUE(visibility().quitting.load());
  EXPECT_TRUE(m_shortcuts->registered().empty());
  EXPECT_EQ(m_app.exit_code(), 0);
  EXPECT_EQ(ids_in_state_file(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
}

// A failure to release the shortcuts is written as a TRAY_QUIT_SHORTCUT_ERROR line, and the
// program still exits with 0.
TEST_F(TrayMenu, QuitStillExitsWhenReleasingTheShortcutsFails) {
  m_shortcuts->fail_next_unregister_all("释放失败");
  click("quit");
  EXPECT_EQ(m_app.exit_code(), 0);
  ASSERT_FALSE(m_lines.empty());
  EXPECT_EQ(m_lines.front(), "TRAY_QUIT_SHORTCUT_ERROR 释放失败");
}

TEST_F(TrayMenu, ShowAllBringsEverySavedWindowOntoTheMouseMonitorInIdOrder) {
  // Two side-by-side monitors with the cursor at x 2500, which is on the right one. Every window
  // shown must therefore land at x 1920 or more.
  m_app.set_monitors({Monitor{"left", {0, 0}, {1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                      Monitor{"right", {1920, 0}, {1920, 1080}, {1920, 0, 1920, 1040}, 1.0}},
                     0);
  for (int i = 0; i < 3; ++i) open();
  for (std::uint64_t id : {1, 2, 3}) ASSERT_TRUE(window_of(id)->hide());
  // A record whose window has gone is skipped without an error.
  ASSERT_TRUE(window_of(2)->destroy());
  ASSERT_TRUE(upsert_window_state(*m_states, WindowRecord{.id = 2, .url = "https://example.com/", .width = 920,
                                                           .height = 620}));
  m_app.set_cursor(PhysicalPosition{2500, 500});
  click("show-all");
  for (std::uint64_t id : {1, 3}) {
    EXPECT_TRUE(visible(id)) << id;
    EXPECT_GE(window_of(id)->outer_position()->x, 1920) << id;
  }
  // Windows are shown in id order, so 3 is the last one activated.
  EXPECT_EQ(visibility().last_active_browser.load(), 3u);
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
}

TEST_F(TrayMenu, HideAllHidesEverySavedWindow) {
  open();
  open();
  click("hide-all");
  EXPECT_FALSE(visible(1));
  EXPECT_FALSE(visible(2));
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
}

// The settings window starts minimised; the click must show it, restore it and focus it.
TEST_F(TrayMenu, SettingsShowsUnminimisesAndFocusesTheSettingsWindow) {
  settings_window().set_minimized(true);
  click("settings");
  EXPECT_TRUE(settings_window().is_visible().value());
  EXPECT_FALSE(settings_window().is_minimized().value());
  EXPECT_TRUE(settings_window().focused());
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
}

// Each failing item writes one line with its id and the error text.
TEST_F(TrayMenu, FailuresOfShowAllHideAllAndSettingsAreWrittenWithTheItemId) {
  open();
  window_of(1)->failures().fail_next("hide", "隐藏失败");
  click("hide-all");
  window_of(1)->failures().fail_next("show", "显示失败");
  click("show-all");
  // With the settings window destroyed, the settings entry fails and writes its own error text.
  ASSERT_TRUE(m_settings->destroy());
  click("settings");
  EXPECT_EQ(m_lines, (std::vector<std::string>{"TRAY_MENU_ERROR id=hide-all error=隐藏失败",
                                               "TRAY_MENU_ERROR id=show-all error=显示失败",
                                               "TRAY_MENU_ERROR id=settings error=设置窗口不可用"}));
}

// Ids are matched exactly, so "Quit" and "" do nothing: no quit, no exit code, no queued task and
// no line.
TEST_F(TrayMenu, AnUnknownIdDoesNothing) {
  on_menu_event(m_app, "Quit");
  on_menu_event(m_app, "");
  EXPECT_FALSE(visibility().quitting.load());
  EXPECT_FALSE(m_app.exit_code());
  EXPECT_EQ(m_runtime->pending(), 0u);
  EXPECT_TRUE(m_lines.empty());
}

// The click only queues a task; browser 1 does not exist until that task runs.
TEST_F(TrayMenu, NewWindowStartsATaskAndReturnsAtOnce) {
  click("new-window");
  EXPECT_EQ(m_runtime->pending(), 1u);
  EXPECT_FALSE(is_live(1));
}

// The task waits for the main thread, so it runs on a thread of its own here
// while this one serves the main thread.
class TrayNewWindowTask : public ShellFixture {
 protected:
  // The worker runs the task while this thread keeps serving `run_pending` until `done` is set.
  // Without that loop, the task's wait for the main thread would never end.
  void run_task() {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      tray_new_window_task(m_app);
      done = true;
    });
    while (!done) m_app.run_pending();
    worker.join();
  }
};

TEST_F(TrayNewWindowTask, OpensABrowserWindowOnTheDefaultAddress) {
  run_task();
  ASSERT_TRUE(is_live(1));
  EXPECT_EQ(entry_of(1).url, default_start_url);
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
}

TEST_F(TrayNewWindowTask, WritesTheFactoryErrorWhenFiveWindowsAreOpen) {
  // Filling the window limit first makes the direct call fail, and its error text becomes the
  // expected log line.
  for (size_t i = 0; i < kMaxBrowserWindows; ++i) open();
  const auto refused = create_browser_on_main_thread(m_app, std::nullopt);
  ASSERT_FALSE(refused);
  run_task();
  // No sixth window appears, and the task writes the factory error after the TRAY_NEW_WINDOW_ERROR
  // prefix.
  EXPECT_FALSE(is_live(6));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"TRAY_NEW_WINDOW_ERROR " + refused.error()}));
}

}  // namespace
}  // namespace wispane::testing
