#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace wispane {

// One monitor as the desktop reports it. Two descriptions denote the same
// monitor when position and size are equal (names and work areas are not compared).
struct Monitor {
  std::string name;           // connector or model name; may be empty
  PhysicalPosition position;  // top-left corner of the whole monitor
  PhysicalSize size;          // the whole monitor
  PhysicalRect work_area;     // the part that panels and docks leave free
  double scale_factor = 1.0;

  bool same_monitor(const Monitor& other) const {
    return position == other.position && size == other.size;
  }
  PhysicalRect frame() const { return {position.x, position.y, size.width, size.height}; }
};

// The monitor whose whole frame holds the largest part of `rect` (ties: the
// earlier one), or none when the rectangle lies on no monitor. This is a
// window's current monitor.
std::optional<Monitor> monitor_holding_most_of(const std::vector<Monitor>& monitors, const PhysicalRect& rect);

// The monitors' work areas, one per monitor, in the desktop's order.
std::vector<PhysicalRect> collect_monitor_work_areas(const std::vector<Monitor>& monitors);

}  // namespace wispane
