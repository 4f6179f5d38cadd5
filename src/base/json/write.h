#pragma once

// JSON writing in our two layouts. Members come out in the order the Value
// holds them (ordered_json keeps insertion order), strings as UTF-8 as is with
// only the escapes JSON requires, floats in the shortest form that reads back
// to the same double, with ".0" on whole values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Writes JSON piece by piece into `out` (appending), for large documents that
// need not be built as a Value first. Commas, line breaks and indentation come
// by themselves: call key() before each member's value. The first error is
// kept and answered by status(); what was written after it is not to be used.
class Writer {
 public:
  Writer(Layout layout, std::string& out) : m_pretty(layout == Layout::pretty), m_out(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view key);

  void null();
  void boolean(bool value);
  void number(uint64_t value);
  void number(int64_t value);
  void number(double value);
  void string(std::string_view value);
  // A string, or null for none.
  void string_or_null(const std::optional<std::string>& value);
  void value(const Value& value);

  Status status() const;

 private:
  void open(char bracket);
  void close(char bracket);
  // Separator, line break and indentation before a value or a key.
  void element();
  void fail(const char* text);

  bool m_pretty;
  std::string& m_out;
  // One entry per open container: whether it holds an element yet.
  std::vector<bool> m_filled;
  bool m_after_key = false;
  const char* m_error = nullptr;
};

// The shortest text that reads back to `value`, with ".0" added to whole values
// ("1.0", "0.1", "1e+21"). `value` must be finite.
std::string format_float(double value);

}  // namespace wispane::json
