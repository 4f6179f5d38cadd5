#pragma once

// The user data that outlives a run: settings, bookmarks, bookmark categories
// and visit history, kept together in "app-data.json".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/decode.h"

namespace wispane {

enum class SearchEngine { bing, google, duckduckgo };
enum class ThemePreference { system, light, dark };

inline constexpr json::EnumText<SearchEngine> search_engine_texts[] = {
    {"bing", SearchEngine::bing}, {"google", SearchEngine::google}, {"duckduckgo", SearchEngine::duckduckgo}};
inline constexpr json::EnumText<ThemePreference> theme_preference_texts[] = {
    {"system", ThemePreference::system}, {"light", ThemePreference::light}, {"dark", ThemePreference::dark}};

// Readers for the two enumerations, usable with json::argument() as well.
Result<SearchEngine> read_search_engine(const json::Value& value);
Result<ThemePreference> read_theme_preference(const json::Value& value);

struct AppSettings {
  SearchEngine search_engine = SearchEngine::bing;
  std::string shortcut = "Ctrl+Alt+B";
  ThemePreference theme_preference = ThemePreference::system;
  bool keep_running_after_last_window = true;
  bool operator==(const AppSettings&) const = default;
};

struct Bookmark {
  std::string id;
  std::string url;
  std::string title;
  std::optional<std::string> favicon_url;
  uint64_t created_at = 0;
  // None: the bookmark is uncategorised.
  std::optional<std::string> category_id;
  // 0-based order within its group (the bookmarks with the same category_id).
  uint32_t position = 0;
  bool operator==(const Bookmark&) const = default;
};

struct BookmarkCategory {
  std::string id;
  std::string title;
  uint32_t position = 0;
  uint64_t created_at = 0;
  bool operator==(const BookmarkCategory&) const = default;
};

struct HistoryEntry {
  std::string id;
  std::string url;
  std::string title;
  uint64_t visited_at = 0;
  bool operator==(const HistoryEntry&) const = default;
};

struct AppDataSnapshot {
  uint32_t version = 2;
  // 0 until the built-in bookmarks have been seeded, then 1.
  uint32_t default_bookmarks_seed_version = 0;
  // In list order (not position order).
  std::vector<Bookmark> bookmarks;
  // Sorted by position.
  std::vector<BookmarkCategory> bookmark_categories;
  // Newest first.
  std::vector<HistoryEntry> history;
  AppSettings settings;
  bool operator==(const AppDataSnapshot&) const = default;
};

// The format version every write stores.
inline constexpr uint32_t app_data_version = 2;
inline constexpr size_t max_history_entries = 500;
inline constexpr std::string_view default_category_id = "default-bookmarks";
inline constexpr std::string_view default_category_title = "默认收藏夹";

AppSettings default_app_settings();
// What the program runs on when no usable file exists: version 2, nothing
// seeded, empty lists, the default settings.
AppDataSnapshot default_app_data();

// Remove every record whose id equals `id` exactly; the others keep their order.
void remove_bookmarks_with_id(std::vector<Bookmark>& bookmarks, std::string_view id);
void remove_categories_with_id(std::vector<BookmarkCategory>& categories, std::string_view id);

}  // namespace wispane
