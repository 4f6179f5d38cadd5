#pragma once

// The states the crash helper saves, one per sequence number, so that the
// test can tell from a file alone which complete state it holds.

#include <cstdint>
#include <optional>
#include <string>

#include "storage/model.h"

namespace wispane::crash {

inline const std::string shortcut_prefix = "Ctrl+Alt+";

// State `n`: the newest 500 of the visits 1..n, three bookmarks, and `n` in
// the shortcut. Every record passes the load-time checks unchanged, so that
// loading the file gives the same snapshot.
inline AppDataSnapshot crash_state(uint64_t n) {
  AppDataSnapshot s;
  s.default_bookmarks_seed_version = 1;
  s.settings.shortcut = shortcut_prefix + std::to_string(n);
  for (uint64_t k = n; k >= 1 && s.history.size() < max_history_entries; --k) {
    std::string id = std::to_string(k);
    s.history.push_back({"h-1-" + id, "https://site" + id + ".example/page?q=" + id, "第 " + id + " 页的标题", 1700000000000 + k});
  }
  for (uint32_t b = 0; b < 3; ++b) {
    Bookmark mark;
    mark.id = "b-1-" + std::to_string(b);
    mark.url = "https://bookmark" + std::to_string(b) + ".example/";
    mark.title = "收藏 " + std::to_string(n + b);
    mark.favicon_url = mark.url + "favicon.ico";
    mark.created_at = 1700000000000;
    mark.position = b;
    s.bookmarks.push_back(mark);
  }
  return s;
}

// The sequence number of a state read back, or none for a foreign one.
inline std::optional<uint64_t> crash_state_number(const AppDataSnapshot& s) {
  if (s.settings.shortcut.rfind(shortcut_prefix, 0) != 0) return std::nullopt;
  std::string digits = s.settings.shortcut.substr(shortcut_prefix.size());
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoull(digits);
}

}  // namespace wispane::crash
