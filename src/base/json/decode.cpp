/*
 * Reads typed values out of JSON Values and words their failures in one style: "invalid type:
 * <describe(value)>, expected <what>" or "invalid value: ...". read_integer range-checks integers
 * for each width. Fields maps a record's declared keys to the members of an object, or by position
 * to an array when allowed. find_argument and argument_error do the same work for a command's
 * arguments.
 */
#include "base/json/decode.h"

#include <algorithm>
#include <limits>

#include "base/check.h"
#include "base/json/write.h"

namespace wispane::json {
namespace {

// For example, an input of false where a string is expected gives "invalid type: boolean `false`,
// expected a string".
Error invalid_type(const Value& value, std::string_view expected) {
  return Error{"invalid type: " + describe(value) + ", expected " + std::string(expected)};
}

// Unsigned-stored numbers can only be too large. Signed ones are checked against the minimum, and
// when positive against the maximum through uint64_t, because the maximum of uint64_t cast to
// int64_t would be -1.
template <typename Int>
Result<Int> read_integer(const Value& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
      return Error{"invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(name)};
    return static_cast<Int>(v);
  }
  if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    // For example, -1 read as u32 is below the minimum of 0 and gives "invalid value: integer
    // `-1`, expected u32". 3000000000 read as i32 arrives on the unsigned branch and fails the
    // maximum check there.
    if (v < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
        (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<Int>::max())))
      return Error{"invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(name)};
    return static_cast<Int>(v);
  }
  // Floats, strings, booleans, null and containers all land here, so 1.0 read as u32 is an
  // invalid-type error, not a conversion.
  return invalid_type(value, name);
}

}  // namespace

std::string describe(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_unsigned: return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Value::value_t::number_integer: return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Value::value_t::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    case Value::value_t::string: {
      // The text as JSON, so that quotes and control characters stay readable.
      auto quoted = write(value, Layout::compact);
      return "string " + (quoted ? quoted.value() : std::string("(invalid UTF-8)"));
    }
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    default: return "value";
  }
}

Result<uint32_t> read_u32(const Value& value) { return read_integer<uint32_t>(value, "u32"); }
Result<uint64_t> read_u64(const Value& value) { return read_integer<uint64_t>(value, "u64"); }
Result<int32_t> read_i32(const Value& value) { return read_integer<int32_t>(value, "i32"); }

Result<double> read_f64(const Value& value) {
  // Integers are accepted as f64 and converted, so 3 reads as 3.0.
  if (value.is_number()) return value.get<double>();
  return invalid_type(value, "f64");
}

Result<bool> read_bool(const Value& value) {
  if (value.is_boolean()) return value.get<bool>();
  return invalid_type(value, "a boolean");
}

Result<std::string> read_string(const Value& value) {
  if (value.is_string()) return value.get<std::string>();
  return invalid_type(value, "a string");
}

Result<std::optional<std::string>> read_string_or_null(const Value& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (value.is_string()) return std::optional<std::string>(value.get<std::string>());
  return invalid_type(value, "a string or null");
}

// With texts {"a","b"}, the integer 3 gives "invalid type: integer `3`, expected one of `a`, `b`",
// and the string "c" gives "unknown variant `c`, expected one of `a`, `b`".
std::string enum_reason(const Value& value, std::span<const std::string_view> texts) {
  std::string expected = "one of ";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) expected += ", ";
    expected += '`';
    expected += texts[i];
    expected += '`';
  }
  if (!value.is_string()) return invalid_type(value, expected).text;
  return "unknown variant `" + value.get<std::string>() + "`, expected " + expected;
}

// An object gives each declared key a pointer to its member, or null when absent, and ignores
// undeclared members. The stored pointers point into `value`, which must outlive the Fields.
Result<Fields> Fields::of(const Value& value, std::string_view record,
                          std::initializer_list<std::string_view> keys, ArrayForm form) {
  Fields fields;
  fields.m_members.reserve(keys.size());
  if (value.is_object()) {
    for (std::string_view key : keys) {
      auto it = value.find(std::string(key));
      fields.m_members.emplace_back(key, it == value.end() ? nullptr : &*it);
    }
    return fields;
  }
  // With keys {x,y,z}, the array [1,2] leaves z null, while [1,2,3,4] fails with "invalid length
  // 4, expected <record> with 3 elements".
  if (form == ArrayForm::accepted && value.is_array()) {
    if (value.size() > keys.size())
      return Error{"invalid length " + std::to_string(value.size()) + ", expected " + std::string(record) +
                   " with " + std::to_string(keys.size()) + " elements"};
    size_t i = 0;
    for (std::string_view key : keys) {
      fields.m_members.emplace_back(key, i < value.size() ? &value[i] : nullptr);
      ++i;
    }
    return fields;
  }
  return invalid_type(value, std::string(record));
}

const Value* Fields::find(std::string_view key) const {
  auto member = std::find_if(m_members.begin(), m_members.end(), [&](const auto& m) { return m.first == key; });
  // Looking up a key that was never declared is a programming error and aborts. An absent member
  // that was declared answers null instead.
  WISPANE_CHECK(member != m_members.end(), "Fields::find: a key not declared to Fields::of: " + std::string(key));
  return member->second;
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// Arguments that are not an object count as having no argument at all, so the caller's
// missing-argument handling applies.
const Value* find_argument(const Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  return it == args.end() ? nullptr : &*it;
}

}  // namespace wispane::json
