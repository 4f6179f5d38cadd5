/*
 * Tests the geometry helpers that keep windows on screen across several monitors.
 * fit_rect_to_monitors picks a work area by overlap and clamps the window into it.
 * center_in_monitor keeps or centres a window in one area. monitor_holding_most_of picks a monitor
 * by the overlap with its full frame, and collect_monitor_work_areas gathers the work areas that
 * the fitting takes as input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/monitor.h"

namespace wispane {
namespace {

// One fitting case: the window, the work areas in order, the fallback area and the rectangle
// expected back.
struct FitCase {
  const char* what;
  PhysicalRect window;
  std::vector<PhysicalRect> areas;
  std::optional<PhysicalRect> preferred;
  PhysicalRect expected;
};

TEST(FitRectToMonitors, PlacesWindowsByTheirLargestOverlap) {
  // The same two-monitor layout as the fake platform: a 1920-wide left monitor beside a 1280-wide
  // right one, each with a bottom panel taken out.
  const PhysicalRect left{0, 0, 1920, 1040};
  const PhysicalRect right{1920, 0, 1280, 984};
  const FitCase cases[] = {
      {"inside its area: kept", {100, 100, 800, 600}, {left, right}, left, {100, 100, 800, 600}},
      {"mostly on the right monitor", {1800, 50, 800, 600}, {left, right}, left, {1920, 50, 800, 600}},
      {"sticking out at the right edge", {3000, 500, 800, 600}, {left, right}, left, {2400, 384, 800, 600}},
      {"wider than the area", {1900, 0, 1500, 600}, {left, right}, left, {1920, 0, 1280, 600}},
      {"left of the area", {-300, 20, 800, 600}, {left}, std::nullopt, {0, 20, 800, 600}},
      {"on no monitor: the preferred area", {5000, 5000, 800, 600}, {left, right}, right, {2400, 384, 800, 600}},
      {"on no monitor, none preferred: the first", {5000, 5000, 800, 600}, {right, left}, std::nullopt,
       {2400, 384, 800, 600}},
      {"overlap of exactly 4096 counts", {-736, 0, 800, 64}, {left}, right, {0, 0, 800, 64}},
      {"overlap of 4095 does not", {-737, 0, 800, 65}, {left}, right, {1920, 0, 800, 65}},
      {"equal overlaps: the later area wins", {1820, 0, 200, 300}, {left, right}, std::nullopt,
       {1920, 0, 200, 300}},
      {"no area at all: 920 × 620 at 0,0", {700, -40, 920, 620}, {}, std::nullopt, {0, 0, 920, 620}},
      {"no area at all, small window: kept inside 480 × 320", {150, 90, 300, 200}, {}, std::nullopt,
       {150, 90, 300, 200}},
      {"no area at all, small window far off", {900, 900, 300, 200}, {}, std::nullopt, {180, 120, 300, 200}},
      {"zero size becomes one pixel", {10, 10, 0, 0}, {left}, left, {10, 10, 1, 1}},
  };
  for (const FitCase& c : cases)
    EXPECT_EQ(fit_rect_to_monitors(c.window, c.areas, c.preferred), c.expected) << c.what;
}

TEST(CenterInMonitor, KeepsWindowsOnTheirMonitorAndCentresThoseFromElsewhere) {
  // The odd width and height make the centring round down, so the spare pixel is visible in the
  // expected values.
  const PhysicalRect area{1920, 24, 1281, 961};
  struct Case {
    const char* what;
    PhysicalRect window;
    SameMonitor same;
    PhysicalRect expected;
  } const cases[] = {
      {"same monitor, inside", {2000, 100, 800, 600}, SameMonitor::Yes, {2000, 100, 800, 600}},
      {"same monitor, sticking out right", {2900, 100, 800, 600}, SameMonitor::Yes, {2401, 100, 800, 600}},
      {"same monitor, too wide", {2000, 100, 2000, 600}, SameMonitor::Yes, {1920, 100, 1281, 600}},
      // 1281 - 800 = 481: the odd pixel goes to the right margin.
      {"other monitor: centred", {10, 10, 800, 600}, SameMonitor::No, {2160, 204, 800, 600}},
      {"other monitor, too large: cut to the area", {10, 10, 3000, 2000}, SameMonitor::No, {1920, 24, 1281, 961}},
      {"zero size becomes one pixel", {10, 10, 0, 0}, SameMonitor::No, {2560, 504, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(center_in_monitor(c.window, area, c.same), c.expected) << c.what;

  // The centring saturates instead of wrapping past the largest coordinate.
  const PhysicalRect far{2147483000, 0, 4000, 100};
  // 2147483000 + (4000 − 10) / 2 would pass 2^31 − 1, so x stops at the int32 maximum.
  EXPECT_EQ(center_in_monitor({0, 0, 10, 10}, far, SameMonitor::No).x, 2147483647);
}

TEST(MonitorHoldingMostOf, AnswersTheMonitorWhoseFrameHoldsTheLargestPart) {
  // The frames count, not the work areas: a window over a panel is still on its monitor.
  const Monitor left{"DP-1", {0, 0}, {1920, 1080}, {0, 0, 1920, 1040}, 1.0};
  // The right frame ends at x = 3200 and y = 1024, which the edge-only case below relies on.
  const Monitor right{"DP-2", {1920, 0}, {1280, 1024}, {1920, 0, 1280, 984}, 1.0};
  struct Case {
    const char* what;
    PhysicalRect window;
    std::optional<std::string> expected;
  } const cases[] = {
      {"inside the left monitor", {100, 100, 800, 600}, "DP-1"},
      {"mostly on the right", {1800, 50, 800, 600}, "DP-2"},
      {"over the left panel only", {100, 1045, 200, 30}, "DP-1"},
      {"equal parts: the earlier monitor", {1820, 0, 200, 100}, "DP-1"},
      {"a one-pixel sliver still counts", {-799, 0, 800, 1}, "DP-1"},
      {"touching an edge only", {3200, 0, 100, 100}, std::nullopt},
      {"on no monitor", {5000, 5000, 800, 600}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = monitor_holding_most_of({left, right}, c.window);
    EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, c.expected) << c.what;
  }
  // An empty monitor list yields no monitor.
  EXPECT_FALSE(monitor_holding_most_of({}, {0, 0, 10, 10}));
}

TEST(CollectMonitorWorkAreas, CopiesEachWorkAreaInOrder) {
  EXPECT_TRUE(collect_monitor_work_areas({}).empty());
  // The monitors are default-constructed so that only the work areas matter; the second one's
  // position and size are set but are not copied.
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
