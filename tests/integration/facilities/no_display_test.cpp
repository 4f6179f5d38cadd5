// Run without any display (DISPLAY unset): the facilities that need one say so.

#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop_helpers.h"
#include "platform/desktop_facilities.h"
#include "platform/gtk/global_shortcut_keybinder.h"
#include "platform/gtk/tray_appindicator.h"
#include "support/fake_platform.h"

namespace wispane::testing {
namespace {

TEST(NoDisplay, GlobalShortcutsAndTrayReportTheMissingDisplay) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "runs only without a display";
  ASSERT_FALSE(init_gtk_once());
  auto shortcuts = KeybinderShortcuts::create();
  ASSERT_FALSE(shortcuts.has_value());
  EXPECT_EQ(shortcuts.error(), kShortcutNoX11Text);
  // The facility the program registers still exists and answers as a refused
  // grab would: the parser's error first, then the reason.
  fake::FakeApp app;
  register_desktop_facilities(app);
  auto& fallback = app.state<GlobalShortcuts>();
  EXPECT_EQ(fallback.register_shortcut("Ctrl+Alt+B", nullptr).error(), kShortcutNoX11Text);
  EXPECT_EQ(fallback.register_shortcut("Ctrl+", nullptr).error(), "快捷键格式无效：Ctrl+");
  EXPECT_EQ(fallback.unregister_shortcut("Ctrl+Alt+B").error(), kShortcutNotRegisteredText);
  EXPECT_EQ(fallback.unregister_shortcut("Ctrl+").error(), "快捷键格式无效：Ctrl+");
  EXPECT_TRUE(fallback.unregister_all().has_value());

  AppIndicatorTray tray;
  auto built = tray.build(TrayDescription{"wispane", "Wispane", std::monostate{}, {}}, nullptr);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), "托盘需要图形显示");
}

}  // namespace
}  // namespace wispane::testing
