/*
 * Tests the commands that a browser window's toolbar page sends about its own window: zoom,
 * opacity, pinning, hide mode, interaction sources, toolbar expansion, drags, resizes and content
 * opacity. Each test sends one command through the fixture's `call(label, command, args)`, which
 * returns the answer as JSON text or as the error text. The test then checks the result in three
 * places: the fake windows (`content_of`, `toolbar_of`, `window_of`), the saved record in
 * `m_states`, and the shared visibility state, which is read only under its locks. The fixture
 * opens one browser, so every test acts on browser id 1.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "command_fixture.h"
#include "window/visibility.h"

namespace wispane::testing {
namespace {

// Label of the toolbar page of browser 1, the window the fixture opens; most commands here accept
// only this kind of caller.
constexpr const char* kToolbar = "browser-toolbar-1";

class ToolbarCommands : public CommandFixture {
 protected:
  ToolbarCommands() { open(); }
  // Browser 1's saved record; it assumes the record exists, which holds because the constructor
  // opened the window.
  WindowRecord record() { return find_window_state(*m_states, 1).value(); }
  // True only when browser 1's auto-hide deadline is exactly `now + kAutoHideSuppression`. The
  // shown tests never move the fake clock, so a deadline set by the command just called compares
  // equal.
  bool suppressed() {
    auto deadlines = visibility().suppress_until.lock();
    auto found = (*deadlines)->find(1);
    return found != (*deadlines)->end() && found->second == m_app.clock().now() + kAutoHideSuppression;
  }
  // A missing entry is reported as the set {"<no entry>"}. This lets a test tell a removed entry
  // apart from an entry that holds an empty set.
  std::set<std::string> sources() {
    auto all = visibility().interaction_sources.lock();
    auto found = (*all)->find(1);
    return found == (*all)->end() ? std::set<std::string>{"<no entry>"} : found->second;
  }
};

// Both bounds, 0.5 and 2.0, are accepted, while 0.49 and 2.01 get the same refusal. The page and
// the record end at 1.25, the last accepted value, so the refused calls after it changed neither.
TEST_F(ToolbarCommands, ZoomIsAcceptedFromHalfToDoubleAndSaved) {
  struct Case {
    double zoom;
    const char* answer;
  } const cases[] = {{0.5, "0.5"}, {2.0, "2.0"}, {1.25, "1.25"}, {0.49, "网页缩放必须在 0.5 到 2.0 之间"},
                     {2.01, "网页缩放必须在 0.5 到 2.0 之间"}};
  for (const Case& c : cases) EXPECT_EQ(call(kToolbar, "set_browser_zoom", {{"zoom", c.zoom}}), c.answer) << c.zoom;
  EXPECT_EQ(content_of(1)->zoom().value(), 1.25);
  EXPECT_EQ(record().zoom, 1.25);
}

// Accepted values are multiples of 0.05 from 0.1 to 1.0. 0.35000000001 is taken as 0.35, so values
// near the grid are rounded onto it. 0.12 lies in range but off the grid and gets the step text.
// 0.05 is on the grid but below the range and gets the range text.
TEST_F(ToolbarCommands, OpacityMustLieOnTheGridOfFiveHundredths) {
  struct Case {
    double opacity;
    const char* answer;
  } const cases[] = {
      {0.1, "0.1"},
      {0.15, "0.15"},
      {1.0, "1.0"},
      {0.35000000001, "0.35"},
      {0.12, "透明度必须按 0.05 步进"},
      {0.05, "透明度必须在 0.1 到 1.0 之间"},
      {1.05, "透明度必须在 0.1 到 1.0 之间"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(kToolbar, "set_browser_opacity", {{"opacity", c.opacity}}), c.answer) << c.opacity;
  EXPECT_EQ(record().opacity, 0.35);
  // The opacity reaches the page as a script that sets the root element's opacity with
  // `important`, using the rounded value.
  EXPECT_EQ(content_of(1)->scripts().back(),
            "document.documentElement.style.setProperty('opacity','0.35','important')");
}

// When the save fails, the zoom is already on the page, but the command answers with an error. The
// record keeps its defaults, as `get_browser_window_state` reports them.
TEST_F(ToolbarCommands, AFailedSaveKeepsTheNewZoomOnThePageButNotInTheRecord) {
  break_state_folder();
  EXPECT_NE(call(kToolbar, "set_browser_zoom", {{"zoom", 1.5}}), "1.5");
  EXPECT_EQ(content_of(1)->zoom().value(), 1.5);
  EXPECT_EQ(call(kToolbar, "get_browser_window_state"),
            R"({"opacity":1.0,"zoom":1.0,"alwaysOnTop":true,"hideMode":"none"})");
}

// The answer is the pinned state that the window reports. A non-boolean value gets an "invalid
// args" text. A resize-border page is also an accepted caller.
TEST_F(ToolbarCommands, PinningAnswersAndSavesWhatTheWindowReports) {
  EXPECT_EQ(call(kToolbar, "set_browser_always_on_top", {{"alwaysOnTop", false}}), "false");
  EXPECT_FALSE(record().always_on_top);
  EXPECT_EQ(call(kToolbar, "set_browser_always_on_top", {{"alwaysOnTop", "yes"}}).rfind("invalid args", 0), 0u);
  EXPECT_EQ(call("browser-resize-east-1", "set_browser_always_on_top", {{"alwaysOnTop", true}}), "true");
  EXPECT_TRUE(record().always_on_top);
}

// "leave" sets browser 1's `pointer_entered` flag and "none" clears it. When the save fails, both
// the record and the flag stay at "none". Mode names are case-sensitive, so "Leave" is refused as
// invalid args.
TEST_F(ToolbarCommands, TheHideModeSetsThePointerFlagOrRollsBack) {
  EXPECT_EQ(call(kToolbar, "set_browser_hide_mode", {{"hideMode", "leave"}}), R"("leave")");
  EXPECT_TRUE((**visibility().pointer_entered.lock())[1]);
  EXPECT_EQ(record().hide_mode, HideMode::leave);
  EXPECT_EQ(call(kToolbar, "set_browser_hide_mode", {{"hideMode", "none"}}), R"("none")");
  EXPECT_FALSE((**visibility().pointer_entered.lock())[1]);

  break_state_folder();
  EXPECT_NE(call(kToolbar, "set_browser_hide_mode", {{"hideMode", "leave"}}), R"("leave")");
  EXPECT_EQ(record().hide_mode, HideMode::none);
  EXPECT_FALSE((**visibility().pointer_entered.lock())[1]);
  EXPECT_EQ(call(kToolbar, "set_browser_hide_mode", {{"hideMode", "Leave"}}).rfind("invalid args `hideMode`", 0), 0u);
}

// Activating the same source twice and then deactivating it once removes the entry, so activation
// is not counted. Deactivating a source that was never active leaves no entry. With "menu" and
// "focus" both active, dropping "menu" keeps {"focus"}. An unknown source and a poisoned lock each
// get their own text.
TEST_F(ToolbarCommands, InteractionSourcesKeepAnEntryOnlyWhileOneIsActive) {
  auto set = [&](const char* source, bool active) {
    return call(kToolbar, "set_browser_interaction_active", {{"source", source}, {"active", active}});
  };
  EXPECT_EQ(set("menu", true), "null");
  EXPECT_EQ(set("menu", true), "null");
  EXPECT_EQ(set("menu", false), "null");
  EXPECT_EQ(sources(), (std::set<std::string>{"<no entry>"}));
  EXPECT_EQ(set("pointer", false), "null");
  EXPECT_EQ(sources(), (std::set<std::string>{"<no entry>"}));
  set("menu", true);
  set("focus", true);
  set("menu", false);
  EXPECT_EQ(sources(), (std::set<std::string>{"focus"}));
  EXPECT_EQ(set("hover", true), "交互抑制来源无效");
  visibility().interaction_sources.poison_for_testing();
  EXPECT_EQ(set("menu", true), "交互抑制状态不可用");
}

// Expanded, the toolbar grows from 920x54 to 920x420 and becomes see-through. The content window
// stays at y 54, so the toolbar reaches over it. Collapsing restores a height of 54 and turns
// see-through off.
TEST_F(ToolbarCommands, ExpandingTheToolbarLetsItReachOverTheContent) {
  EXPECT_EQ(call(kToolbar, "set_browser_toolbar_expanded", {{"expanded", true}}), "true");
  EXPECT_TRUE(entry_of(1).toolbar_expanded);
  EXPECT_EQ(toolbar_of(1)->size().value(), (LogicalSize{920, 420}));
  EXPECT_EQ(content_of(1)->position().value(), (LogicalPosition{0, 54}));
  EXPECT_TRUE(toolbar_of(1)->see_through());
  EXPECT_EQ(call(kToolbar, "set_browser_toolbar_expanded", {{"expanded", false}}), "false");
  EXPECT_EQ(toolbar_of(1)->size().value(), (LogicalSize{920, 54}));
  EXPECT_FALSE(toolbar_of(1)->see_through());
}

// A drag is counted once on the window and sets the auto-hide deadline.
TEST_F(ToolbarCommands, DragsAndResizesHoldOffAutoHideEvenWhenRefused) {
  EXPECT_EQ(call(kToolbar, "start_browser_drag"), "null");
  EXPECT_EQ(window_of(1)->move_drags(), 1);
  EXPECT_TRUE(suppressed());

  (**visibility().suppress_until.lock()).clear();
  // Even with the invalid direction "up", the deadline is set again, so suppression comes before
  // the direction check.
  EXPECT_EQ(call("browser-resize-south-1", "start_browser_resize", {{"direction", "up"}}), "调整尺寸方向无效");
  EXPECT_TRUE(suppressed());
  // Each of the eight valid directions reaches the window, in the order sent.
  for (const char* direction : {"north", "south", "east", "west", "north-east", "north-west", "south-east",
                                "south-west"})
    EXPECT_EQ(call("browser-resize-south-1", "start_browser_resize", {{"direction", direction}}), "null");
  EXPECT_EQ(window_of(1)->resize_drags(),
            (std::vector<ResizeDirection>{ResizeDirection::North, ResizeDirection::South, ResizeDirection::East,
                                          ResizeDirection::West, ResizeDirection::NorthEast,
                                          ResizeDirection::NorthWest, ResizeDirection::SouthEast,
                                          ResizeDirection::SouthWest}));
}

// Every toolbar command gives one refusal to "main" and another to the remote content page. The
// args carry a key for every command, so each refusal comes from the caller and not from the
// arguments.
TEST_F(ToolbarCommands, OnlyTheBrowsersOwnPagesMayActOnIt) {
  for (const char* command : {"get_browser_window_state", "set_browser_zoom", "set_browser_opacity",
                              "set_browser_always_on_top", "set_browser_hide_mode", "set_browser_interaction_active",
                              "set_browser_toolbar_expanded", "start_browser_drag", "start_browser_resize"}) {
    const nlohmann::json args = {{"zoom", 1},        {"opacity", 1},     {"alwaysOnTop", true},
                                 {"hideMode", "none"}, {"source", "menu"}, {"active", true},
                                 {"expanded", true}, {"direction", "north"}};
    EXPECT_EQ(call("main", command, args), "命令只能由窗口缩放边框调用") << command;
    EXPECT_EQ(call("browser-content-1", command, args), "调用来源不是应用本地界面") << command;
  }
  // Once the content WebView is closed, a toolbar command is refused with the text for an
  // unavailable WebView.
  ASSERT_TRUE(content_of(1)->close());
  EXPECT_EQ(call(kToolbar, "set_browser_zoom", {{"zoom", 1}}), "浏览内容 WebView 已不可用");
}

// 5 is clamped to 1.0, and 0.12 passes even though it is off the 0.05 grid. The saved record stays
// at 1.0. "main" and a resize border each get a different refusal text.
TEST_F(ToolbarCommands, ContentOpacityIsOnlyClampedAndNotSaved) {
  EXPECT_EQ(call(kToolbar, "set_content_opacity", {{"opacity", 5}}), "1.0");
  EXPECT_EQ(call(kToolbar, "set_content_opacity", {{"opacity", 0.12}}), "0.12");
  EXPECT_EQ(record().opacity, 1.0);
  EXPECT_EQ(call("main", "set_content_opacity", {{"opacity", 0.5}}), "浏览窗口尚未打开");
  EXPECT_EQ(call("browser-resize-west-1", "set_content_opacity", {{"opacity", 0.5}}), "命令只能由浏览器工具栏调用");
}

}  // namespace
}  // namespace wispane::testing
