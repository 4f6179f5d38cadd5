/*
 * Tests the exit rules and the launcher's close handling on a fake app. The fixture installs the
 * run-event and window-event hooks, a VisibilityController, fake global shortcuts with Ctrl+Alt+B
 * registered, a window-state store holding records 2 and 5 for a temp file, and a diagnostic sink
 * that collects lines into m_lines. Exits without a code are refused unless quitting is set.
 * exit_app and restart both set quitting, mark the store exiting, unregister the shortcuts and
 * write the state file, and failed steps are logged while the exit still happens. Close requests
 * on the launcher and the settings window hide them instead.
 */
#include "app/exit_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/files.h"
#include "browser/auto_hide.h"
#include "browser/window_state.h"
#include "support/fake_global_shortcut.h"
#include "support/fake_platform.h"
#include "temp_folder.h"

namespace wispane {
namespace {

namespace fs = std::filesystem;

// The url carries the id, so each record is distinct and decoded records can be compared whole.
WindowRecord record(std::uint64_t id) {
  return WindowRecord{.id = id, .url = "https://example.com/" + std::to_string(id), .width = 920, .height = 620};
}

class ExitRules : public ::testing::Test {
 protected:
  void SetUp() override {
    m_app.hooks().on_run_event = &on_run_event;
    m_app.hooks().on_window_event = &on_window_event;
    m_app.emplace_state<VisibilityController>();
    m_shortcuts = std::make_shared<testing::FakeGlobalShortcuts>();
    ASSERT_TRUE(m_shortcuts->register_shortcut("Ctrl+Alt+B", [](const KeyCombination&, ShortcutEvent) {}));
    m_app.manage<GlobalShortcuts>(m_shortcuts);
    m_store = std::make_shared<WindowStateStore>(state_path(), WindowStateStore::Records{{2, record(2)}, {5, record(5)}});
    m_app.manage<WindowStateStore>(m_store);
    // The sink gets m_lines back as its void pointer. TearDown clears it, so a later test cannot
    // write into this fixture's destroyed vector.
    set_diagnostic_sink_for_testing(
        [](std::string_view line, void* lines) { static_cast<std::vector<std::string>*>(lines)->emplace_back(line); },
        &m_lines);
  }
  void TearDown() override { set_diagnostic_sink_for_testing(nullptr, nullptr); }

  fs::path state_path() const { return m_folder.path() / "window-state.json"; }
  bool quitting() { return m_app.state<VisibilityController>().quitting.load(); }

  TempFolder m_folder;
  fake::FakeApp m_app;
  std::shared_ptr<testing::FakeGlobalShortcuts> m_shortcuts;
  std::shared_ptr<WindowStateStore> m_store;
  std::vector<std::string> m_lines;
};

TEST_F(ExitRules, RefuseEveryExitWithoutACodeWhileNotQuitting) {
  // Three refusals in a row leave no side effect: no exit code, no quitting flag, the shortcut
  // still registered, no file and no log line.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(m_app.request_exit_without_code());
  EXPECT_FALSE(m_app.exit_code());
  EXPECT_FALSE(quitting());
  EXPECT_FALSE(m_store->is_exiting());
  EXPECT_TRUE(m_shortcuts->is_registered("Ctrl+Alt+B"));
  EXPECT_FALSE(fs::exists(state_path()));
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(ExitRules, ExitAppCleansUpAndEndsWithCodeZero) {
  exit_app(m_app);
  EXPECT_EQ(m_app.exit_code(), 0);
  EXPECT_TRUE(quitting());
  EXPECT_TRUE(m_store->is_exiting());
  EXPECT_TRUE(m_shortcuts->registered().empty());
  // The final save keeps every record still held, in id order.
  auto written = read_file(state_path());
  ASSERT_TRUE(written);
  auto decoded = decode_window_state(*written);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->windows.size(), 2u);
  EXPECT_EQ(decoded->windows[0], record(2));
  EXPECT_EQ(decoded->windows[1], record(5));
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(ExitRules, LetAnExitWithoutACodeThroughOnceQuitting) {
  // The flag is set directly, as exit_app would set it, and from then on an exit without a code
  // passes and saves the state.
  m_app.state<VisibilityController>().quitting = true;
  EXPECT_TRUE(m_app.request_exit_without_code());
  EXPECT_TRUE(m_store->is_exiting());
  EXPECT_TRUE(fs::exists(state_path()));
}

TEST_F(ExitRules, RunTheSameCleanUpBeforeARestart) {
  ASSERT_TRUE(m_app.restart());
  EXPECT_EQ(m_app.exit_code(), kRestartExitCode);
  EXPECT_TRUE(quitting());
  EXPECT_TRUE(m_store->is_exiting());
  EXPECT_TRUE(fs::exists(state_path()));
}

TEST_F(ExitRules, ReportFailedCleanUpStepsAndStillExit) {
  // Both cleanup steps fail, the shortcut unregistration once and the store through a poisoned
  // records lock. Each is logged under its tag, exit_app still ends with code 0, and no state file
  // is written.
  m_shortcuts->fail_next_unregister_all("注销失败");
  m_store->poison_for_testing(WindowStateStore::Lock::records);
  exit_app(m_app);
  EXPECT_EQ(m_app.exit_code(), 0);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"GLOBAL_SHORTCUT_UNREGISTER_ERROR 注销失败",
                                               "WINDOW_STATE_EXIT_ERROR 窗口状态不可用"}));
  EXPECT_TRUE(m_store->is_exiting());
  EXPECT_FALSE(fs::exists(state_path()));
}

TEST_F(ExitRules, EndTheProcessAtOnceWhenTheLoopCannotBeReached) {
  // When exit always fails, the process itself must end with code 0. EXPECT_EXIT runs this in a
  // child process so the test binary survives.
  m_app.failures().fail_always("exit", "事件循环已结束");
  EXPECT_EXIT(exit_app(m_app), ::testing::ExitedWithCode(0), "");
}

TEST_F(ExitRules, HideTheLauncherAndSettingsOnACloseRequest) {
  ASSERT_TRUE(m_app.create_window({.label = "main", .page_url = "index.html"}));
  ASSERT_TRUE(m_app.create_window({.label = "settings", .visible = true, .page_url = "index.html?view=settings"}));
  ASSERT_TRUE(m_app.create_window({.label = "browser-window-1"}));
  for (const char* label : {"main", "settings"}) {
    auto window = m_app.fake_window(label);
    // A refused close leaves the window alive and hidden; the same happens on a second request.
    for (int i = 0; i < 2; ++i) {  // a second request is handled the same way
      EXPECT_FALSE(window->request_close()) << label;
      EXPECT_FALSE(window->destroyed()) << label;
      EXPECT_FALSE(*window->is_visible()) << label;
    }
  }
  // Browser windows have their own handler; this hook leaves them alone.
  EXPECT_TRUE(m_app.fake_window("browser-window-1")->request_close());
  // None of these close requests starts an exit.
  EXPECT_FALSE(m_app.exit_code());
}

TEST_F(ExitRules, KeepTheCloseRefusedWhenHidingFails) {
  ASSERT_TRUE(m_app.create_window({.label = "main", .page_url = "index.html"}));
  auto window = m_app.fake_window("main");
  // When hiding fails once, the close is still refused and the window stays visible, and no
  // diagnostic line is written.
  window->failures().fail_next("hide", "无法隐藏");
  EXPECT_FALSE(window->request_close());
  EXPECT_TRUE(*window->is_visible());
  EXPECT_TRUE(m_lines.empty());
}

}  // namespace
}  // namespace wispane
