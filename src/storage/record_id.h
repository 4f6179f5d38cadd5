#pragma once

// Record ids made by the program: "<kind>-<unix millis>-<counter>", e.g.
// "b-1765860000000-1". The counter is process-wide, starts at 1 in every run
// and moves on with every draw, so a redraw after a clash always differs.

#include <string>

namespace wispane {

// kind: 'b' bookmark, 'c' bookmark category, 'h' history entry.
std::string make_record_id(char kind);

// Draws until `taken(id)` is false (the caller's list has no record with it).
template <typename Taken>
std::string make_unused_record_id(char kind, Taken&& taken) {
  std::string id = make_record_id(kind);
  while (taken(id)) id = make_record_id(kind);
  return id;
}

}  // namespace wispane
