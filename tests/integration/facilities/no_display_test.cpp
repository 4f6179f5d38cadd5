// Run without any display (DISPLAY unset): the facilities that need one say so.

#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop_helpers.h"
#include "platform/gtk/global_shortcut_keybinder.h"
#include "platform/gtk/tray_appindicator.h"

namespace wispane::testing {
namespace {

TEST(NoDisplay, GlobalShortcutsAndTrayReportTheMissingDisplay) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "runs only without a display";
  ASSERT_FALSE(init_gtk_once());
  auto shortcuts = KeybinderShortcuts::create();
  ASSERT_FALSE(shortcuts.has_value());
  EXPECT_EQ(shortcuts.error(), k_shortcut_no_x11_error);

  AppIndicatorTray tray;
  auto built = tray.build(TrayDescription{"wispane", "Wispane", std::monostate{}, {}}, nullptr);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), "托盘需要图形显示");
}

}  // namespace
}  // namespace wispane::testing
