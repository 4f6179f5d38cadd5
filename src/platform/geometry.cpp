#include "platform/geometry.h"

#include <algorithm>
#include <limits>

namespace wispane {

namespace {

// The smaller of the two lengths, but never 0: a window keeps at least one pixel.
uint32_t fitted_length(uint32_t area, uint32_t window) { return std::max<uint32_t>(std::min(area, window), 1); }

// The start of a span of `length` inside [start, start + extent): where it was
// when it fits, pushed back in when it sticks out past the far end, and at the
// near end when it starts before it or is as long as the area.
int32_t fitted_start(int32_t area_start, uint32_t area_extent, int32_t start, uint32_t length) {
  const int64_t last = int64_t{area_start} + area_extent - length;
  const int64_t placed = std::min(std::max(last, int64_t{area_start}), std::max(int64_t{start}, int64_t{area_start}));
  return static_cast<int32_t>(placed);
}

int64_t overlap_length(int32_t a_start, uint32_t a_extent, int32_t b_start, uint32_t b_extent) {
  const int64_t length =
      std::min(int64_t{a_start} + a_extent, int64_t{b_start} + b_extent) - std::max(int64_t{a_start}, int64_t{b_start});
  return std::max<int64_t>(length, 0);
}

int32_t centred_start(int32_t area_start, uint32_t area_extent, uint32_t length) {
  const int64_t start = int64_t{area_start} + (int64_t{area_extent} - length) / 2;
  return static_cast<int32_t>(std::min<int64_t>(start, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int64_t overlap_area(const PhysicalRect& a, const PhysicalRect& b) {
  return overlap_length(a.x, a.width, b.x, b.width) * overlap_length(a.y, a.height, b.y, b.height);
}

PhysicalRect center_in_monitor(const PhysicalRect& window, const PhysicalRect& area, SameMonitor same) {
  if (same == SameMonitor::Yes) return fit_rect_to_monitors(window, std::span(&area, 1), area);
  const uint32_t width = fitted_length(area.width, window.width);
  const uint32_t height = fitted_length(area.height, window.height);
  return {centred_start(area.x, area.width, width), centred_start(area.y, area.height, height), width, height};
}

PhysicalRect fit_rect_to_monitors(const PhysicalRect& window, std::span<const PhysicalRect> areas,
                                  const std::optional<PhysicalRect>& preferred) {
  std::optional<PhysicalRect> target;
  int64_t best = 0;
  for (const PhysicalRect& area : areas) {
    const int64_t overlap = overlap_area(area, window);
    // `>=`: on equal overlap the later area wins.
    if (overlap >= kMinMonitorOverlap && overlap >= best) {
      best = overlap;
      target = area;
    }
  }
  if (!target) target = preferred;
  if (!target && !areas.empty()) target = areas.front();
  if (!target)
    target = PhysicalRect{0, 0, std::max(window.width, kFallbackAreaFloor.width),
                          std::max(window.height, kFallbackAreaFloor.height)};

  const uint32_t width = fitted_length(target->width, window.width);
  const uint32_t height = fitted_length(target->height, window.height);
  return {fitted_start(target->x, target->width, window.x, width),
          fitted_start(target->y, target->height, window.y, height), width, height};
}

}  // namespace wispane
