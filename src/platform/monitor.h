#pragma once

#include <string>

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
};

}  // namespace wispane
