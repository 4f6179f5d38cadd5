#pragma once

// Positions and sizes. Physical values are device pixels in the desktop's
// virtual-screen coordinates; logical values are physical ÷ scale factor.

#include <cstdint>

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

}  // namespace wispane
