#include "app/setup.h"

#include <gtest/gtest.h>

#include "app/program_state.h"
#include "app/shortcut_status.h"
#include "base/runtime/runtime.h"
#include "browser/manager.h"
#include "support/fake_platform.h"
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

  // The runtime's main-thread hook goes through the event loop.
  bool ran = false;
  ASSERT_TRUE(app.state<Runtime>().post_to_main_thread(Task([&ran] { ran = true; })));
  EXPECT_FALSE(ran);
  app.run_pending();
  EXPECT_TRUE(ran);
}

TEST(Setup, FailsWithTheResolversTextWhenTheDataFolderIsUnknown) {
  fake::FakeApp app;
  ASSERT_TRUE(register_program_state(app));
  app.failures().fail_next("app_data_dir", "没有数据目录");
  auto status = setup(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "没有数据目录");
}

TEST(CollectMonitorWorkAreas, CopiesEachWorkAreaInOrder) {
  EXPECT_TRUE(collect_monitor_work_areas({}).empty());
  std::vector<Monitor> monitors(2);
  monitors[0].work_area = {0, 0, 1920, 1040};
  monitors[1].position = {-1280, 0};
  monitors[1].size = {1280, 1024};
  monitors[1].work_area = {-1280, 24, 1280, 1000};
  EXPECT_EQ(collect_monitor_work_areas(monitors),
            (std::vector<PhysicalRect>{{0, 0, 1920, 1040}, {-1280, 24, 1280, 1000}}));
}

}  // namespace
}  // namespace wispane
