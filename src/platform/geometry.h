#pragma once

// Positions, sizes and the pure rectangle routines that decide where a window
// goes. Physical values are device pixels in the desktop's virtual-screen
// coordinates; logical values are physical ÷ scale factor.

#include <cstdint>
#include <optional>
#include <span>

namespace wispane {

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A rectangle in physical pixels (monitor frames, work areas, window frames).
struct PhysicalRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalRect&) const = default;

  // True when the point lies inside (left/top edges inclusive, right/bottom exclusive).
  bool contains(PhysicalPosition p) const {
    const int64_t px = p.x, py = p.y;
    return px >= x && py >= y && px < int64_t{x} + width && py < int64_t{y} + height;
  }
};

// The area, in square pixels, that two rectangles share (0 when they do not meet).
int64_t overlap_area(const PhysicalRect& a, const PhysicalRect& b);

// An area counts as holding a window when they overlap by at least this many
// square pixels; smaller overlaps are slivers along an edge.
inline constexpr int64_t kMinMonitorOverlap = 4096;
// The area assumed when the desktop reports no monitor at all.
inline constexpr PhysicalSize kFallbackAreaFloor{480, 320};

enum class SameMonitor { No, Yes };

// The window's place in `area`: kept as far as it lies inside when it is
// already on that monitor, else centred (an odd pixel goes to the right and
// bottom margins), cut down to the area's size when larger.
PhysicalRect center_in_monitor(const PhysicalRect& window, const PhysicalRect& area, SameMonitor same);

// The window pulled into the area it overlaps most (ties: the later area), or
// into `preferred` (else the first area) when it overlaps none by 4096 square
// pixels; with no area at all, into an area at 0,0 at least 480 × 320. The size
// is cut to the area's and never 0.
PhysicalRect fit_rect_to_monitors(const PhysicalRect& window, std::span<const PhysicalRect> areas,
                                  const std::optional<PhysicalRect>& preferred);

}  // namespace wispane
