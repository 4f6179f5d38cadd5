// Reads one JSON value per line from standard input: a string (parsed without a
// base) or an array [input, base]. Prints per line the JSON string of the href,
// or the word failure (also for lines that are not such a value).

#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>
#include <string>

#include "base/url/url.h"

namespace {

std::optional<wispane::Url> parse_line(const std::string& line) {
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (value.is_string()) return wispane::Url::parse(value.get_ref<const std::string&>());
  if (!value.is_array() || value.size() != 2 || !value[0].is_string()) return std::nullopt;
  if (value[1].is_null()) return wispane::Url::parse(value[0].get_ref<const std::string&>());
  if (!value[1].is_string()) return std::nullopt;
  const std::optional<wispane::Url> base = wispane::Url::parse(value[1].get_ref<const std::string&>());
  if (!base) return std::nullopt;
  return wispane::Url::parse(value[0].get_ref<const std::string&>(), &*base);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::optional<wispane::Url> url = parse_line(line);
    if (url) {
      // Replacement characters stand in for invalid UTF-8 so the dump never throws.
      std::cout << nlohmann::json(url->href()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
      std::cout << "failure\n";
    }
  }
  return 0;
}
