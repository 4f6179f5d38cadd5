/*
 * Finds the monitor that holds most of a rectangle and lists every monitor's work area, in the
 * desktop's order.
 */
#include "platform/monitor.h"

namespace wispane {

std::optional<Monitor> monitor_holding_most_of(const std::vector<Monitor>& monitors, const PhysicalRect& rect) {
  std::optional<Monitor> best;
  int64_t best_area = 0;
  for (const Monitor& monitor : monitors) {
    const int64_t area = overlap_area(monitor.frame(), rect);
    // Strict > keeps the earlier monitor on ties; starting from 0, no positive overlap leaves
    // none.
    if (area > best_area) {
      best_area = area;
      best = monitor;
    }
  }
  return best;
}

std::vector<PhysicalRect> collect_monitor_work_areas(const std::vector<Monitor>& monitors) {
  std::vector<PhysicalRect> areas;
  areas.reserve(monitors.size());
  for (const Monitor& monitor : monitors) areas.push_back(monitor.work_area);
  return areas;
}

}  // namespace wispane
