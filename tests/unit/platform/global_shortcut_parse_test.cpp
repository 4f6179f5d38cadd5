/*
 * Tests parse_key_combination, which turns a shortcut text into a key combination or a refusal. A
 * single parameterised test checks either the canonical text, via to_text, or the exact refusal
 * message. Three suites cover the forms a recorder produces, the tolerated aliases and spellings,
 * and the refused inputs. A final test checks that combinations compare by content and not by the
 * text they came from.
 */
#include <gtest/gtest.h>

#include "platform/global_shortcut.h"

namespace wispane {
namespace {

// A case expects success when canonical is set and a refusal otherwise, so error is read only in
// the refusal case.
struct ParseCase {
  const char* text;
  const char* canonical;  // the combination's text, or nullptr when refused
  const char* error;      // the refusal's text
};

class ShortcutParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ShortcutParse, AnswersTheCombinationOrTheRefusal) {
  const ParseCase& c = GetParam();
  auto parsed = parse_key_combination(c.text);
  if (c.canonical) {
    // gtest builds the streamed message only when the assertion fails, so parsed.error() is called
    // only when there is no value.
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->to_text(), c.canonical);
  } else {
    // The same rule applies here: parsed->to_text() is reached only when a value was unexpectedly
    // produced.
    ASSERT_FALSE(parsed.has_value()) << parsed->to_text();
    EXPECT_EQ(parsed.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    RecorderForms, ShortcutParse,
    ::testing::Values(ParseCase{"Ctrl+Alt+B", "Ctrl+Alt+B", nullptr},
                      ParseCase{"Command+Option+B", "Command+Alt+B", nullptr},
                      ParseCase{"Command+Ctrl+Alt+Shift+Z", "Command+Ctrl+Alt+Shift+Z", nullptr},
                      ParseCase{"Shift+A", "Shift+A", nullptr}, ParseCase{"Ctrl+F5", "Ctrl+F5", nullptr},
                      ParseCase{"Ctrl+F12", "Ctrl+F12", nullptr}, ParseCase{"Alt+0", "Alt+0", nullptr},
                      ParseCase{"Ctrl+Space", "Ctrl+Space", nullptr},
                      ParseCase{"Ctrl+Shift+ArrowUp", "Ctrl+Shift+ArrowUp", nullptr},
                      ParseCase{"Alt+PageDown", "Alt+PageDown", nullptr},
                      ParseCase{"Ctrl+Backspace", "Ctrl+Backspace", nullptr},
                      ParseCase{"Ctrl+Tab", "Ctrl+Tab", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    AliasesCaseOrderAndBlanks, ShortcutParse,
    ::testing::Values(ParseCase{"Control+Alt+B", "Ctrl+Alt+B", nullptr},
                      ParseCase{"CmdOrCtrl+Shift+K", "Ctrl+Shift+K", nullptr},
                      ParseCase{"Super+B", "Command+B", nullptr}, ParseCase{"Meta+B", "Command+B", nullptr},
                      ParseCase{"ctrl+alt+b", "Ctrl+Alt+B", nullptr},
                      ParseCase{"CTRL+arrowleft", "Ctrl+ArrowLeft", nullptr},
                      ParseCase{"B+Alt+Ctrl", "Ctrl+Alt+B", nullptr},
                      ParseCase{" Ctrl + Alt + B ", "Ctrl+Alt+B", nullptr},
                      ParseCase{"Ctrl+Control+B", "Ctrl+B", nullptr}, ParseCase{"F1", "F1", nullptr},
                      ParseCase{"f9", "F9", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Refusals, ShortcutParse,
    ::testing::Values(ParseCase{"", nullptr, "快捷键不能为空"}, ParseCase{"   ", nullptr, "快捷键不能为空"},
                      ParseCase{"Ctrl+Alt", nullptr, "快捷键缺少按键：Ctrl+Alt"},
                      ParseCase{"Ctrl+A+B", nullptr, "快捷键只能包含一个按键：Ctrl+A+B"},
                      ParseCase{"Ctrl++B", nullptr, "快捷键格式无效：Ctrl++B"},
                      ParseCase{"Ctrl+Alt+", nullptr, "快捷键格式无效：Ctrl+Alt+"},
                      ParseCase{"+B", nullptr, "快捷键格式无效：+B"},
                      ParseCase{"Ctrl+Alt+;", nullptr, "无法识别的按键：;"},
                      ParseCase{"Ctrl+F13", nullptr, "无法识别的按键：F13"},
                      ParseCase{"Ctrl+F0", nullptr, "无法识别的按键：F0"},
                      ParseCase{"Ctrl+F01", nullptr, "无法识别的按键：F01"},
                      ParseCase{"Hyper+B", nullptr, "无法识别的按键：Hyper"},
                      ParseCase{"Ctrl+Ä", nullptr, "无法识别的按键：Ä"},
                      ParseCase{"Ctrl+KeyB", nullptr, "无法识别的按键：KeyB"}));

// Two different texts that parse to the same modifiers and key compare equal, and adding Shift
// makes them differ.
TEST(KeyCombination, EqualCombinationsFromDifferentTextsCompareEqual) {
  auto a = parse_key_combination("Alt+Ctrl+b");
  auto b = parse_key_combination("Control+Option+B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *parse_key_combination("Ctrl+Alt+Shift+B"));
}

}  // namespace
}  // namespace wispane
