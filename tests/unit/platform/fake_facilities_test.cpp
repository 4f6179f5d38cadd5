/*
 * Tests the fake global-shortcut, tray, autostart and shell-open facilities. They refuse calls as
 * the real facilities do, deliver events only for what is registered or built, and let a test
 * inject failures that leave their state unchanged.
 */
#include <gtest/gtest.h>

#include "support/fake_autostart.h"
#include "support/fake_global_shortcut.h"
#include "support/fake_shell_open.h"
#include "support/fake_tray.h"

namespace wispane::testing {
namespace {

TEST(FakeGlobalShortcuts, RefusesLikeTheRealFacilityAndDeliversTriggeredEvents) {
  FakeGlobalShortcuts shortcuts;
  std::vector<std::pair<std::string, ShortcutEvent>> events;
  auto handler = [&](const KeyCombination& c, ShortcutEvent s) { events.emplace_back(c.to_text(), s); };
  // The combination counts as held by another program, so registering it must fail as taken.
  shortcuts.hold_by_other_program("Ctrl+Alt+K");

  EXPECT_EQ(shortcuts.register_shortcut("", handler).error(), "快捷键不能为空");
  // "Control+Alt+k" is the same combination as the held "Ctrl+Alt+K", so spelling and letter case
  // do not matter.
  EXPECT_EQ(shortcuts.register_shortcut("Control+Alt+k", handler).error(), kShortcutTakenText);
  ASSERT_TRUE(shortcuts.register_shortcut("Ctrl+Alt+B", handler).has_value());
  // Modifier order does not matter either, so this counts as a second registration of Ctrl+Alt+B.
  EXPECT_EQ(shortcuts.register_shortcut("Alt+Ctrl+B", handler).error(), kShortcutAlreadyRegisteredText);

  EXPECT_TRUE(shortcuts.press("Ctrl+Alt+B"));
  EXPECT_TRUE(shortcuts.release("Ctrl+Alt+B"));
  // A combination that is not registered delivers nothing and press returns false. events
  // therefore holds only B's press and release.
  EXPECT_FALSE(shortcuts.press("Ctrl+Alt+K"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], std::pair(std::string("Ctrl+Alt+B"), ShortcutEvent::Released));

  // The injected failure applies to one call only: the shortcut stays registered and the next
  // unregister succeeds.
  shortcuts.fail_next_unregister("注销失败");
  EXPECT_EQ(shortcuts.unregister_shortcut("Ctrl+Alt+B").error(), "注销失败");
  EXPECT_TRUE(shortcuts.is_registered("Ctrl+Alt+B"));
  EXPECT_TRUE(shortcuts.unregister_shortcut("Ctrl+Alt+B").has_value());
  EXPECT_EQ(shortcuts.unregister_shortcut("Ctrl+Alt+B").error(), kShortcutNotRegisteredText);
  // The call log records the empty-string attempt too, so its first entry is "register " with an
  // empty argument.
  EXPECT_EQ(shortcuts.calls().front(), "register ");
}

TEST(FakeTray, KeepsOneBuildAndRoutesClicksById) {
  FakeTray tray;
  std::vector<std::string> clicked;
  tray.fail_next_build("菜单创建失败");
  TrayDescription d{"wispane", "Wispane", std::monostate{},
                    {TrayMenuEntry::item("quit", "退出"), TrayMenuEntry::separator()}};
  // A failed build leaves the tray unbuilt, so the next build still succeeds.
  EXPECT_EQ(tray.build(d, [&](const std::string& id) { clicked.push_back(id); }).error(), "菜单创建失败");
  EXPECT_FALSE(tray.built());
  ASSERT_TRUE(tray.build(d, [&](const std::string& id) { clicked.push_back(id); }).has_value());
  // Only one build is allowed; a later one is refused even with a null handler.
  EXPECT_EQ(tray.build(d, nullptr).error(), kTrayAlreadyBuiltText);
  EXPECT_TRUE(tray.click("quit"));
  // A click on an id that is not in the menu returns false and calls nothing.
  EXPECT_FALSE(tray.click("settings"));
  EXPECT_EQ(clicked, std::vector<std::string>{"quit"});
}

TEST(FakeAutostartAndShellOpener, InjectedFailuresChangeNothing) {
  FakeAutostart autostart;
  autostart.fail_next_enable("写入失败");
  EXPECT_EQ(autostart.enable().error(), "写入失败");
  // The failed enable leaves autostart off.
  EXPECT_FALSE(autostart.is_enabled().value());
  EXPECT_TRUE(autostart.enable().has_value());
  EXPECT_TRUE(autostart.is_enabled().value());

  FakeShellOpener opener;
  opener.fail_with("没有处理程序");
  EXPECT_EQ(opener.open("tel:123").error(), "没有处理程序");
  opener.clear_failure();
  EXPECT_TRUE(opener.open("mailto:a@b.c").has_value());
  // opened() lists every address passed to open, including the one whose open failed.
  EXPECT_EQ(opener.opened(), (std::vector<std::string>{"tel:123", "mailto:a@b.c"}));
}

}  // namespace
}  // namespace wispane::testing
