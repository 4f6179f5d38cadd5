// Set-up's tray and global-shortcut steps on the fake platform.

#include <gtest/gtest.h>

#include "app/setup.h"
#include "app/shortcut_status.h"
#include "base/diag.h"
#include "support/fake_global_shortcut.h"
#include "support/fake_platform.h"
#include "support/fake_tray.h"
#include "temp_folder.h"

namespace wispane {
namespace {

// Gives setup a data folder under a temporary root, the registered program state, a fake tray and
// fake global shortcuts. Diagnostic lines go into m_lines so tests can check exactly what was
// written.
class SetupShell : public ::testing::Test {
 protected:
  void SetUp() override {
    m_app.set_app_data_dir((m_root.path() / "com.maruvo.wispane").string());
    ASSERT_TRUE(register_program_state(m_app));
    m_app.manage<Tray>(m_tray);
    m_app.manage<GlobalShortcuts>(m_shortcuts);
    // The sink takes a plain function and a context pointer, so the lambda captures nothing and
    // casts the pointer back to m_lines.
    set_diagnostic_sink_for_testing(
        [](std::string_view line, void* lines) { static_cast<std::vector<std::string>*>(lines)->emplace_back(line); },
        &m_lines);
  }
  // Removing the sink keeps later tests from writing into this fixture's destroyed vector.
  void TearDown() override { set_diagnostic_sink_for_testing(nullptr, nullptr); }

  TempFolder m_root;
  fake::FakeApp m_app;
  std::shared_ptr<testing::FakeTray> m_tray = std::make_shared<testing::FakeTray>();
  std::shared_ptr<testing::FakeGlobalShortcuts> m_shortcuts = std::make_shared<testing::FakeGlobalShortcuts>();
  std::vector<std::string> m_lines;
};

TEST_F(SetupShell, BuildsTheTrayAndRegistersTheStoredShortcut) {
  ASSERT_TRUE(setup(m_app));
  EXPECT_TRUE(m_tray->built());
  // The built tray's menu holds seven entries.
  EXPECT_EQ(m_tray->description().menu.size(), 7u);
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Alt+B"}));
  EXPECT_TRUE(is_shortcut_ready(m_app.state<ShortcutStatus>()));
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(SetupShell, ATrayThatCannotBeBuiltFailsSetupBeforeTheShortcut) {
  // When building the tray fails, setup stops with the tray's own text before any shortcut call is
  // made.
  m_tray->fail_next_build("没有通知区域");
  Status status = setup(m_app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "没有通知区域");
  EXPECT_TRUE(m_shortcuts->calls().empty());
}

TEST_F(SetupShell, AShortcutHeldElsewhereOnlyRecordsTheError) {
  // A shortcut held by another program does not fail setup. The error is written once with its tag
  // and is kept in the shortcut status.
  m_shortcuts->hold_by_other_program("Ctrl+Alt+B");
  ASSERT_TRUE(setup(m_app));
  const std::string error = "Ctrl+Alt+B 注册失败：" + std::string(kShortcutTakenText);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"GLOBAL_SHORTCUT_REGISTER_ERROR " + error}));
  EXPECT_EQ(current_shortcut_error(m_app.state<ShortcutStatus>()), error);
}

}  // namespace
}  // namespace wispane
