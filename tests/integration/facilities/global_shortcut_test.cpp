// The keybinder backend against a real X server: presses made with xdotool,
// a combination taken by another X client first.

#include <gtest/gtest.h>

#include "desktop_helpers.h"
#include "platform/gtk/global_shortcut_keybinder.h"

namespace wispane::testing {
namespace {

class KeybinderShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_gtk_once()) << "no X display";
    auto created = KeybinderShortcuts::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    m_shortcuts = std::move(*created);
  }

  // A handler that counts the presses of one combination (its releases are
  // reported too, and not counted).
  ShortcutHandler counter(int& presses) {
    return [&presses](const KeyCombination&, ShortcutEvent state) {
      if (state == ShortcutEvent::Pressed) ++presses;
    };
  }

  std::unique_ptr<KeybinderShortcuts> m_shortcuts;
};

TEST_F(KeybinderShortcutsTest, RegisteredShortcutFiresOnItsPressAndNotAfterUnregistering) {
  int presses = 0;
  int sentinel = 0;
  KeyCombination seen;
  ASSERT_TRUE(m_shortcuts
                  ->register_shortcut("Ctrl+Alt+B",
                                      [&](const KeyCombination& c, ShortcutEvent state) {
                                        seen = c;
                                        if (state == ShortcutEvent::Pressed) ++presses;
                                      })
                  .has_value());
  ASSERT_TRUE(m_shortcuts->register_shortcut("Ctrl+Alt+N", counter(sentinel)).has_value());

  ASSERT_EQ(xdotool_key({"ctrl+alt+b"}), 0);
  ASSERT_TRUE(spin_until([&] { return presses == 1; }));
  EXPECT_EQ(seen.to_text(), "Ctrl+Alt+B");

  ASSERT_TRUE(m_shortcuts->unregister_shortcut("Control+Alt+b").has_value());
  // The sentinel's press comes after the released one in the X event stream,
  // so once it has arrived a press of Ctrl+Alt+B would have been seen too.
  ASSERT_EQ(xdotool_key({"ctrl+alt+b", "ctrl+alt+n"}), 0);
  ASSERT_TRUE(spin_until([&] { return sentinel == 1; }));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(m_shortcuts->unregister_shortcut("Ctrl+Alt+B").error(), kShortcutNotRegisteredText);
}

TEST_F(KeybinderShortcutsTest, HeldCombinationIsOnePressAndOneRelease) {
  // The X server repeats a held key as further presses; they are one press.
  std::vector<ShortcutEvent> events;
  ASSERT_TRUE(m_shortcuts
                  ->register_shortcut("Ctrl+Alt+B",
                                      [&](const KeyCombination&, ShortcutEvent state) { events.push_back(state); })
                  .has_value());
  ASSERT_EQ(run_program({"xdotool", "keydown", "ctrl+alt+b"}), 0);
  ASSERT_TRUE(spin_until([&] { return !events.empty(); }));
  // Held well past the server's repeat delay, the main loop turning meanwhile.
  spin_until([] { return false; }, std::chrono::milliseconds(1500));
  EXPECT_EQ(events, std::vector<ShortcutEvent>{ShortcutEvent::Pressed});
  ASSERT_EQ(run_program({"xdotool", "keyup", "ctrl+alt+b"}), 0);
  ASSERT_TRUE(spin_until([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), ShortcutEvent::Released);

  // The next press after the release acts again.
  ASSERT_EQ(xdotool_key({"ctrl+alt+b"}), 0);
  ASSERT_TRUE(spin_until([&] { return events.size() == 4; }));
  EXPECT_EQ(events, (std::vector<ShortcutEvent>{ShortcutEvent::Pressed, ShortcutEvent::Released,
                                                ShortcutEvent::Pressed, ShortcutEvent::Released}));
}

TEST_F(KeybinderShortcutsTest, RecorderFormsReachTheirHandlers) {
  struct Case {
    const char* text;
    const char* xdotool;
    int presses = 0;
  };
  std::vector<Case> cases{{"Ctrl+Shift+A", "ctrl+shift+a"},   {"Alt+F5", "alt+F5"},
                          {"Ctrl+Space", "ctrl+space"},       {"Ctrl+Shift+ArrowUp", "ctrl+shift+Up"},
                          {"Command+Option+7", "super+alt+7"}, {"Ctrl+Alt+PageDown", "ctrl+alt+Next"}};
  for (auto& c : cases) {
    auto registered = m_shortcuts->register_shortcut(c.text, counter(c.presses));
    ASSERT_TRUE(registered.has_value()) << c.text << ": " << registered.error();
  }
  for (auto& c : cases) {
    ASSERT_EQ(xdotool_key({c.xdotool}), 0);
    EXPECT_TRUE(spin_until([&] { return c.presses == 1; })) << c.text;
  }
  ASSERT_TRUE(m_shortcuts->unregister_all().has_value());
  int sentinel = 0;
  ASSERT_TRUE(m_shortcuts->register_shortcut("Ctrl+Alt+N", counter(sentinel)).has_value());
  ASSERT_EQ(xdotool_key({"ctrl+shift+a", "alt+F5", "ctrl+alt+n"}), 0);
  ASSERT_TRUE(spin_until([&] { return sentinel == 1; }));
  for (auto& c : cases) EXPECT_EQ(c.presses, 1) << c.text << " fired after unregister_all";
}

TEST_F(KeybinderShortcutsTest, FiresOnTheMainThreadWithNumLockAndCapsLockOn) {
  const auto main_thread = std::this_thread::get_id();
  int presses = 0;
  ASSERT_TRUE(m_shortcuts
                  ->register_shortcut("Ctrl+Alt+B",
                                      [&](const KeyCombination&, ShortcutEvent state) {
                                        EXPECT_EQ(std::this_thread::get_id(), main_thread);
                                        if (state == ShortcutEvent::Pressed) ++presses;
                                      })
                  .has_value());
  // Lock keys change the modifier state of every press while they are on.
  ASSERT_EQ(xdotool_key({"Num_Lock", "ctrl+alt+b"}), 0);
  EXPECT_TRUE(spin_until([&] { return presses == 1; })) << "with Num Lock";
  ASSERT_EQ(xdotool_key({"Caps_Lock", "ctrl+alt+b", "Caps_Lock", "Num_Lock"}), 0);
  EXPECT_TRUE(spin_until([&] { return presses == 2; })) << "with Num Lock and Caps Lock";
}

TEST_F(KeybinderShortcutsTest, CombinationHeldByAnotherProgramIsRefused) {
  {
    KeyHolder holder(WISPANE_KEY_HOLDER, "b", "control,mod1");
    ASSERT_EQ(holder.first_line(), "ready");
    auto refused = m_shortcuts->register_shortcut("Ctrl+Alt+B", nullptr);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), kShortcutTakenText);
  }
  // Once the other program has let go, the same combination registers.
  EXPECT_TRUE(m_shortcuts->register_shortcut("Ctrl+Alt+B", nullptr).has_value());
}

TEST_F(KeybinderShortcutsTest, RefusedRegistrationLeavesNoPartOfTheCombinationGrabbed) {
  // The other program holds only the Num Lock variant, so the grabs of the
  // other lock-key variants succeed before that one fails; none may stay.
  KeyHolder num_lock_holder(WISPANE_KEY_HOLDER, "b", "control,mod1,mod2");
  ASSERT_EQ(num_lock_holder.first_line(), "ready");
  EXPECT_EQ(m_shortcuts->register_shortcut("Ctrl+Alt+B", nullptr).error(), kShortcutTakenText);
  for (const char* m : {"control,mod1", "control,mod1,lock", "control,mod1,mod2,lock", "control,mod1,mod5"}) {
    KeyHolder h(WISPANE_KEY_HOLDER, "b", m);
    EXPECT_EQ(h.first_line(), "ready") << m;
  }
}

TEST_F(KeybinderShortcutsTest, CombinationTheWindowManagerHoldsIsRefused) {
  // openbox binds Ctrl+Alt+Left/Right/Up/Down to switching desktops.
  EXPECT_EQ(m_shortcuts->register_shortcut("Ctrl+Alt+ArrowUp", nullptr).error(), kShortcutTakenText);
}

TEST_F(KeybinderShortcutsTest, RefusesTextsItCannotParseAndItsOwnCombinationTwice) {
  EXPECT_EQ(m_shortcuts->register_shortcut("", nullptr).error(), "快捷键不能为空");
  EXPECT_EQ(m_shortcuts->register_shortcut("Ctrl+Alt+;", nullptr).error(), "无法识别的按键：;");
  ASSERT_TRUE(m_shortcuts->register_shortcut("Ctrl+Alt+B", nullptr).has_value());
  EXPECT_EQ(m_shortcuts->register_shortcut("Alt+Ctrl+B", nullptr).error(), kShortcutAlreadyRegisteredText);
}

TEST_F(KeybinderShortcutsTest, HandlerMayUnregisterItsOwnShortcut) {
  int presses = 0;
  ASSERT_TRUE(m_shortcuts
                  ->register_shortcut("Ctrl+Alt+B",
                                      [&](const KeyCombination&, ShortcutEvent) {
                                        ++presses;
                                        EXPECT_TRUE(m_shortcuts->unregister_shortcut("Ctrl+Alt+B").has_value());
                                      })
                  .has_value());
  ASSERT_EQ(xdotool_key({"ctrl+alt+b"}), 0);
  ASSERT_TRUE(spin_until([&] { return presses == 1; }));
  // Registering it again works: nothing of the old binding is left behind.
  EXPECT_TRUE(m_shortcuts->register_shortcut("Ctrl+Alt+B", nullptr).has_value());
}

}  // namespace
}  // namespace wispane::testing
