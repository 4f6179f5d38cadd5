#pragma once

// Typed reading of parsed JSON: one reader per field type, records read member
// by member (unknown members skipped), and command arguments read by key.
// Every failure is a short English reason; callers that show it wrap it in
// their own text (see argument()).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/read.h"
#include "base/result.h"

namespace wispane::json {

// How a value looked, for reasons: `string "x"`, "integer `5`", "null", ...
std::string describe(const Value& value);

// Integers must be JSON integers (no fraction, no exponent) within the width.
Result<uint32_t> read_u32(const Value& value);
Result<uint64_t> read_u64(const Value& value);
Result<int32_t> read_i32(const Value& value);
// Any JSON number, integers included.
Result<double> read_f64(const Value& value);
Result<bool> read_bool(const Value& value);
Result<std::string> read_string(const Value& value);
// A string, or null for none.
Result<std::optional<std::string>> read_string_or_null(const Value& value);

// One value of an enumeration and its text in JSON.
template <typename E>
struct EnumText {
  std::string_view text;
  E value;
};

// "unknown variant `x`, expected one of `a`, `b`, `c`" (or the type reason when
// the value is not a string).
std::string enum_reason(const Value& value, std::span<const std::string_view> texts);

// Reads an enumeration by exact, case-sensitive text.
template <typename E, size_t N>
Result<E> read_enum(const Value& value, const EnumText<E> (&table)[N]) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    for (const auto& entry : table)
      if (entry.text == text) return entry.value;
  }
  std::string_view texts[N];
  for (size_t i = 0; i < N; ++i) texts[i] = table[i].text;
  return Error{enum_reason(value, texts)};
}

// The JSON text of an enumeration value; the first entry's when it is not listed.
template <typename E, size_t N>
std::string_view enum_text(E value, const EnumText<E> (&table)[N]) {
  for (const auto& entry : table)
    if (entry.value == value) return entry.text;
  return table[0].text;
}

template <typename Read>
using read_value_t = typename std::invoke_result_t<Read&, const Value&>::value_type;

// Reads every element of an array with `read`; the first failure is the answer.
template <typename Read>
Result<std::vector<read_value_t<Read>>> read_array(const Value& value, Read&& read) {
  if (!value.is_array()) return Error{"invalid type: " + describe(value) + ", expected a sequence"};
  std::vector<read_value_t<Read>> out;
  out.reserve(value.size());
  for (const Value& element : value) out.push_back(TRY(read(element)));
  return out;
}

// Whether a record may also be given as an array of its values in key order.
enum class ArrayForm { refused, accepted };

// The members of one record, looked up by its declared keys. An object gives
// its members by key, members not declared being skipped; with
// ArrayForm::accepted an array gives its elements in key order (fewer elements
// than keys leave the last members missing, more are an error).
class Fields {
 public:
  static Result<Fields> of(const Value& value, std::string_view record,
                           std::initializer_list<std::string_view> keys,
                           ArrayForm form = ArrayForm::refused);

  // The member's value, or null when it is missing. `key` must be declared.
  const Value* find(std::string_view key) const;

  // A member that must be present.
  template <typename Read>
  Result<read_value_t<Read>> required(std::string_view key, Read&& read) const {
    const Value* v = find(key);
    if (!v) return Error{"missing field `" + std::string(key) + "`"};
    return read(*v);
  }

  // A member that may be left out; then it takes `fallback`. A present member
  // must still be of its type (null only where `read` accepts it).
  template <typename Read, typename T>
  Result<read_value_t<Read>> optional(std::string_view key, Read&& read, T&& fallback) const {
    const Value* v = find(key);
    if (!v) return read_value_t<Read>(std::forward<T>(fallback));
    return read(*v);
  }

 private:
  std::vector<std::pair<std::string_view, const Value*>> m_members;
};

// Command arguments. The failure text is
// "invalid args `{key}` for command `{command}`: {reason}", with the reason
// "command {command} missing required key {key}" for a missing key.
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

// The value under `key` in the argument object, or null when it is missing
// (also when the arguments are not an object at all).
const Value* find_argument(const Value& args, std::string_view key);

// A required argument.
template <typename Read>
Result<read_value_t<Read>> argument(const Value& args, std::string_view command, std::string_view key,
                                    Read&& read) {
  const Value* v = find_argument(args, key);
  if (!v) {
    std::string reason = "command " + std::string(command) + " missing required key " + std::string(key);
    return Error{argument_error(command, key, reason)};
  }
  auto decoded = read(*v);
  if (!decoded) return Error{argument_error(command, key, decoded.error())};
  return std::move(decoded).value();
}

// An argument that may be missing or null; both mean none.
template <typename Read>
Result<std::optional<read_value_t<Read>>> optional_argument(const Value& args, std::string_view command,
                                                            std::string_view key, Read&& read) {
  const Value* v = find_argument(args, key);
  if (!v || v->is_null()) return std::optional<read_value_t<Read>>();
  auto decoded = read(*v);
  if (!decoded) return Error{argument_error(command, key, decoded.error())};
  return std::optional<read_value_t<Read>>(std::move(decoded).value());
}

}  // namespace wispane::json
