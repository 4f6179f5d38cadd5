#include "browser/layout.h"

#include <gtest/gtest.h>

#include "browser_fixture.h"

namespace wispane::testing {
namespace {

struct LayoutCase {
  const char* name;
  double width, height;
  ToolbarState toolbar;
  BrowserLayout expected;
};

TEST(BrowserLayout, PlacesTheFiveWebViews) {
  const LayoutCase cases[] = {
      {"ordinary window",
       920, 620, ToolbarState::Collapsed,
       {{{0, 0}, {920, 54}}, {{0, 6}, {6, 608}}, {{914, 6}, {6, 608}}, {{0, 614}, {920, 6}}, {{0, 54}, {920, 566}}}},
      {"30 px high: toolbar cut to the window, content one pixel below it",
       500, 30, ToolbarState::Collapsed,
       {{{0, 0}, {500, 30}}, {{0, 6}, {6, 18}}, {{494, 6}, {6, 18}}, {{0, 24}, {500, 6}}, {{0, 30}, {500, 1}}}},
      {"under 13 px high: side borders one pixel",
       500, 10, ToolbarState::Collapsed,
       {{{0, 0}, {500, 10}}, {{0, 6}, {6, 1}}, {{494, 6}, {6, 1}}, {{0, 4}, {500, 6}}, {{0, 10}, {500, 1}}}},
      {"expanded toolbar reaches over the content, which stays at 54",
       640, 300, ToolbarState::Expanded,
       {{{0, 0}, {640, 300}}, {{0, 6}, {6, 288}}, {{634, 6}, {6, 288}}, {{0, 294}, {640, 6}}, {{0, 54}, {640, 246}}}},
      {"expanded toolbar in a tall window stops at 420",
       640, 800, ToolbarState::Expanded,
       {{{0, 0}, {640, 420}}, {{0, 6}, {6, 788}}, {{634, 6}, {6, 788}}, {{0, 794}, {640, 6}}, {{0, 54}, {640, 746}}}},
      {"empty window: nothing negative",
       0, 0, ToolbarState::Collapsed,
       {{{0, 0}, {0, 1}}, {{0, 6}, {6, 1}}, {{0, 6}, {6, 1}}, {{0, 0}, {0, 6}}, {{0, 1}, {0, 1}}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BrowserLayout got = compute_browser_layout(c.width, c.height, c.toolbar);
    EXPECT_EQ(got.toolbar, c.expected.toolbar);
    EXPECT_EQ(got.west, c.expected.west);
    EXPECT_EQ(got.east, c.expected.east);
    EXPECT_EQ(got.south, c.expected.south);
    EXPECT_EQ(got.content, c.expected.content);
  }
}

using Layout = BrowserFixture;

TEST_F(Layout, RelayoutNeedsTheToolbarAndBordersButNotTheContent) {
  open();
  const BrowserLabels labels = make_browser_labels(1);
  auto window = window_of(1);
  ASSERT_TRUE(content_of(1)->close());
  EXPECT_TRUE(layout_browser_children(m_app, labels, *window, PhysicalSize{600, 400}, ToolbarState::Expanded));
  EXPECT_EQ(*toolbar_of(1)->size(), (LogicalSize{600, 400}));

  ASSERT_TRUE(m_app.fake_webview(labels.resize_west_label)->close());
  EXPECT_EQ(layout_browser_children(m_app, labels, *window, PhysicalSize{500, 300}, ToolbarState::Collapsed).error(),
            "找不到窗口缩放边框");
  ASSERT_TRUE(toolbar_of(1)->close());
  auto east = m_app.fake_webview(labels.resize_east_label);
  EXPECT_EQ(layout_browser_children(m_app, labels, *window, PhysicalSize{800, 300}, ToolbarState::Collapsed).error(),
            "找不到浏览器工具栏");
  EXPECT_EQ(*east->position(), (LogicalPosition{594, 6}));  // still where the 600 px layout put it
}

TEST_F(Layout, LaysOutInLogicalPixelsOnAScaledMonitor) {
  open();
  const BrowserLabels labels = make_browser_labels(1);
  auto window = window_of(1);
  ASSERT_TRUE(layout_browser_children(m_app, labels, *window, PhysicalSize{1840, 1240}, ToolbarState::Collapsed));
  EXPECT_EQ(*content_of(1)->size(), (LogicalSize{1840, 1186}));
}

}  // namespace
}  // namespace wispane::testing
