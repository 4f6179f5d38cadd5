#pragma once

// JSON writing in our two layouts. Members come out in the order the Value
// holds them (ordered_json keeps insertion order), strings as UTF-8 as is with
// only the escapes JSON requires, floats in the shortest form that reads back
// to the same double, with ".0" on whole values.

#include <string>

#include "base/json/read.h"
#include "base/result.h"

namespace wispane::json {

enum class Layout {
  // No white space at all: command replies and "window-state.json".
  compact,
  // Every member and element on its own line, two spaces per level, "key": value,
  // empty containers as [] and {}, no line feed after the last bracket.
  pretty,
};

// Fails only for a string that is not valid UTF-8 or a float that is not finite.
Result<std::string> write(const Value& value, Layout layout);

// The shortest text that reads back to `value`, with ".0" added to whole values
// ("1.0", "0.1", "1e+21"). `value` must be finite.
std::string format_float(double value);

}  // namespace wispane::json
