/*
 * Tests the program state registered before setup and what setup does with the data folder on a
 * first start. The registered state starts with browser id 1 next, no browser entries, last active
 * id 0, not quitting, and the default shortcut marked ready. SetupFirstStart points the data
 * folder into a temporary root and supplies a fake tray and fake shortcuts, so setup can run to
 * the end. The tests then look at which files exist and what the stores hold.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shortcut_status.h"
#include "base/files.h"
#include "storage/store.h"
#include "window/state.h"
#include "base/runtime/runtime.h"
#include "browser/manager.h"
#include "support/fake_global_shortcut.h"
#include "support/fake_platform.h"
#include "support/fake_tray.h"
#include "temp_folder.h"
#include "window/visibility.h"

namespace wispane {
namespace {

TEST(ProgramState, StartsWithTheInitialContents) {
  fake::FakeApp app;
  ASSERT_TRUE(register_program_state(app));
  EXPECT_EQ(app.state<BrowserManager>().next_browser_id().load(), 1u);
  EXPECT_TRUE(list_browser_entries(app.state<BrowserManager>())->empty());
  auto& visibility = app.state<VisibilityController>();
  EXPECT_EQ(visibility.last_active_browser.load(), 0u);
  EXPECT_FALSE(visibility.quitting.load());
  auto& shortcut = app.state<ShortcutStatus>();
  EXPECT_EQ(current_shortcut(shortcut), "Ctrl+Alt+B");
  EXPECT_TRUE(is_shortcut_ready(shortcut));
}

TEST(Setup, FailsWithTheResolversTextWhenTheDataFolderIsUnknown) {
  fake::FakeApp app;
  ASSERT_TRUE(register_program_state(app));
  // The data-folder resolver fails once, and setup returns that text unchanged.
  app.failures().fail_next("app_data_dir", "没有数据目录");
  auto status = setup(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "没有数据目录");
}

class SetupFirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    m_app.set_app_data_dir((m_root.path() / "com.maruvo.wispane").string());
    ASSERT_TRUE(register_program_state(m_app));
    m_app.manage<Tray>(std::make_shared<testing::FakeTray>());
    m_app.manage<GlobalShortcuts>(std::make_shared<testing::FakeGlobalShortcuts>());
  }
  // data("") yields the folder itself, which one test creates ahead of setup.
  std::filesystem::path data(const char* name) const { return m_root.path() / "com.maruvo.wispane" / name; }

  TempFolder m_root;
  fake::FakeApp m_app;
};

TEST_F(SetupFirstStart, SeedsTheAppDataAndRestoresNothing) {
  ASSERT_TRUE(setup(m_app));
  // The seeding write creates the folder; the window state is not written.
  EXPECT_TRUE(std::filesystem::exists(data("app-data.json")));
  EXPECT_FALSE(std::filesystem::exists(data("window-state.json")));
  // The seeded app data already holds bookmarks.
  EXPECT_FALSE(lock_app_data(m_app.state<AppDataStore>()).value()->bookmarks.empty());
  EXPECT_TRUE(window_state_snapshot(m_app.state<WindowStateStore>())->empty());
}

TEST_F(SetupFirstStart, LeavesAnInvalidWindowStateFileAlone) {
  std::filesystem::create_directories(data(""));
  // Setup does not take this version 2 file with no windows as saved window state. It starts with
  // no saved windows and leaves the file's bytes exactly as they were.
  const std::string damaged = R"({"version":2,"windows":[]})";
  ASSERT_TRUE(write_file_atomic(data("window-state.json"), damaged));
  ASSERT_TRUE(setup(m_app));
  EXPECT_TRUE(window_state_snapshot(m_app.state<WindowStateStore>())->empty());
  EXPECT_EQ(read_file(data("window-state.json")).value(), damaged);
}

}  // namespace
}  // namespace wispane
