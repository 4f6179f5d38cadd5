/*
 * Tests usable_font_stack, which trims a CSS font-family list down to the families the engine can
 * use. A predicate stands in for the installed-font lookup and records every family it is asked
 * about. Each case gives a stack, the set of installed families and the expected result. The test
 * also checks that generic keywords are kept without being asked about.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/font_stack.h"

namespace wispane {
namespace {

// The same list is reused across cases so that order and filtering can be compared against one
// fixed stack.
constexpr const char* kPagesStack =
    R"(Inter, ui-sans-serif, -apple-system, BlinkMacSystemFont, "Segoe UI", "Microsoft YaHei", sans-serif)";

struct Case {
  const char* what;
  const char* stack;
  std::set<std::string> installed;
  // The expected stack, written the way the function re-joins families with ", ".
  const char* usable;
};

TEST(FontStack, KeepsTheFamiliesTheEngineTakesInTheirOrderAsWritten) {
  const std::vector<Case> cases = {
      {"none of the named families", kPagesStack, {}, "sans-serif"},
      {"one in the middle", kPagesStack, {"Segoe UI"}, R"("Segoe UI", sans-serif)"},
      {"several, order kept", kPagesStack, {"Microsoft YaHei", "Inter"}, R"(Inter, "Microsoft YaHei", sans-serif)"},
      {"every one", kPagesStack, {"Inter", "ui-sans-serif", "-apple-system", "BlinkMacSystemFont", "Segoe UI",
                                  "Microsoft YaHei"}, kPagesStack},
      {"quotes and escapes name one family", R"('A, B', "C \"D\"", serif)", {"A, B", "C \"D\""},
       R"('A, B', "C \"D\"", serif)"},
      {"unquoted words are one name with single spaces", "Segoe   UI ,\tmonospace", {"Segoe UI"},
       "Segoe   UI, monospace"},
      {"generic keywords stay, any case", "X, SERIF, system-ui, -webkit-body, ui-serif, fangsong", {},
       "SERIF, system-ui, -webkit-body, ui-serif, fangsong"},
      {"a quoted keyword is a family name", R"("serif", monospace)", {}, "monospace"},
      {"nothing left: the stack as written", "  Inter, Segoe UI ", {}, "Inter, Segoe UI"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    const std::string usable = usable_font_stack(c.stack, [&](const std::string& family) {
      asked.push_back(family);
      return c.installed.count(family) > 0;
    });
    EXPECT_EQ(usable, c.usable) << c.what;
    // Only the literal sans-serif is checked, because it is the one generic keyword that appears
    // in kPagesStack.
    for (const std::string& family : asked)
      EXPECT_NE(family, "sans-serif") << c.what << ": a generic family was asked about";
  }
}

}  // namespace
}  // namespace wispane
