#pragma once

// Start-up of the data store: whatever "app-data.json" holds becomes a clean
// snapshot. A damaged or foreign file never stops the start: the program then
// runs on defaults and leaves the file alone until the user's next change,
// which first keeps the file's bytes beside it ("app-data.json.unreadable-…").

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/model.h"
#include "storage/store.h"

namespace wispane {

struct DefaultBookmarkRow {
  std::string_view title;
  std::string_view url;
};

// The built-in bookmarks, seeded once per data file into "默认收藏夹".
extern const std::array<DefaultBookmarkRow, 21> default_bookmark_table;

// Loads "app-data.json" from `data_folder`; never fails.
std::unique_ptr<AppDataStore> load_app_data(const std::filesystem::path& data_folder);

// Migrates version 1, drops records that fail their checks, repairs positions,
// cuts the history and resets unusable settings. None in, none out.
std::optional<AppDataSnapshot> normalize_app_data(std::optional<AppDataSnapshot> content);

// Adds the built-in category (first) and the table's bookmarks not yet stored.
void seed_default_bookmarks(AppDataSnapshot& snapshot);

// Stable sort by position, then positions 0..n-1.
void renumber_categories(std::vector<BookmarkCategory>& categories);

// Positions 0..k-1 within each group, in (position, list index) order; the
// list order itself does not change.
void renumber_bookmark_positions(std::vector<Bookmark>& bookmarks);

}  // namespace wispane
