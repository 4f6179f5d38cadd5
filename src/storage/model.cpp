/*
 * Readers for the two settings enumerations over their text tables, the default settings and
 * snapshot, and id-based removal from the bookmark and category lists; erase_if removes every
 * match, so duplicate ids all go, and the rest keep their order.
 */
#include "storage/model.h"

#include <algorithm>

namespace wispane {

Result<SearchEngine> read_search_engine(const json::Value& value) {
  return json::read_enum(value, search_engine_texts);
}

Result<ThemePreference> read_theme_preference(const json::Value& value) {
  return json::read_enum(value, theme_preference_texts);
}

AppSettings default_app_settings() { return AppSettings{}; }

AppDataSnapshot default_app_data() {
  AppDataSnapshot snapshot;
  snapshot.settings = default_app_settings();
  return snapshot;
}

void remove_bookmarks_with_id(std::vector<Bookmark>& bookmarks, std::string_view id) {
  std::erase_if(bookmarks, [&](const Bookmark& b) { return b.id == id; });
}

void remove_categories_with_id(std::vector<BookmarkCategory>& categories, std::string_view id) {
  std::erase_if(categories, [&](const BookmarkCategory& c) { return c.id == id; });
}

}  // namespace wispane
