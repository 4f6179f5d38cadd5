#include "platform/font_stack.h"

#include <array>
#include <vector>

#include "base/text.h"

namespace wispane {

namespace {

// The generic families this engine maps through its own settings or resolves
// itself, whatever is installed. It looks "ui-sans-serif" and "ui-monospace"
// up as plain family names (so they are asked about like any other); the rest
// of the CSS generic names are kept, being unchecked.
constexpr std::array<std::string_view, 11> kResolvedByEngine = {
    "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui",
    "ui-serif", "ui-rounded", "math", "emoji", "fangsong"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The entries between the commas that are not inside quotes.
std::vector<std::string_view> split_entries(std::string_view stack) {
  std::vector<std::string_view> entries;
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < stack.size(); ++i) {
    const char c = stack[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      entries.push_back(trim(stack.substr(start, i - start)));
      start = i + 1;
    }
  }
  entries.push_back(trim(stack.substr(start)));
  return entries;
}

// The family an entry names: a quoted string without its quotes and escapes,
// or identifiers joined by single spaces (CSS Fonts, font-family).
std::string family_name(std::string_view entry) {
  std::string name;
  if (!entry.empty() && (entry.front() == '"' || entry.front() == '\'')) {
    for (size_t i = 1; i < entry.size() && entry[i] != entry.front(); ++i) {
      if (entry[i] == '\\' && i + 1 < entry.size()) ++i;
      name += entry[i];
    }
    return name;
  }
  bool gap = false;
  for (char c : entry) {
    if (is_space(c)) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += ' ';
    gap = false;
    name += c;
  }
  return name;
}

bool resolved_by_engine(std::string_view entry) {
  if (entry.empty() || entry.front() == '"' || entry.front() == '\'') return false;
  const std::string lower = ascii_lower(entry);
  if (lower.rfind("-webkit-", 0) == 0) return true;
  for (std::string_view generic : kResolvedByEngine)
    if (lower == generic) return true;
  return false;
}

}  // namespace

std::string usable_font_stack(std::string_view stack,
                              const std::function<bool(const std::string& family)>& engine_takes) {
  std::string kept;
  for (std::string_view entry : split_entries(stack)) {
    if (entry.empty()) continue;
    if (!resolved_by_engine(entry) && !engine_takes(family_name(entry))) continue;
    if (!kept.empty()) kept += ", ";
    kept += entry;
  }
  return kept.empty() ? std::string(trim(stack)) : kept;
}

}  // namespace wispane
