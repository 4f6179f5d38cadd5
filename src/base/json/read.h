#pragma once

// Strict JSON reading. Our files and command arguments accept exactly one JSON
// value: no byte-order mark, nothing but white space after the value, valid
// UTF-8 only, and no key given twice in one object (nlohmann's own parser would
// keep one of the two silently, which hides a damaged file).

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace wispane::json {

// Objects keep their members in the order read or inserted, so what we write
// comes out in the order the caller builds it.
using Value = nlohmann::ordered_json;

// Nesting deeper than this is refused; our own data is four levels deep.
inline constexpr size_t max_depth = 128;

// Parses `text` as one JSON value under the strict rules above. The error is a
// short English description of the first problem found. Reading stops at the
// first container opened deeper than `depth_limit`, so neither the reader nor
// the value it gives ever holds more levels than that.
Result<Value> parse(std::string_view text, size_t depth_limit = max_depth);

}  // namespace wispane::json
