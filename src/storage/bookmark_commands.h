#pragma once

// The bodies of the bookmark commands. Arguments arrive decoded and the caller
// already checked (the dispatcher does both); each body validates its values
// before it takes a lock, makes every failing lookup before its first change,
// and writes "app-data.json" before it answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/read.h"
#include "base/result.h"
#include "storage/store.h"

namespace wispane {

// The position when it is at most `max`, else "<label>位置必须在 0 到 <max> 之间".
Result<uint32_t> check_position_range(uint32_t position, uint64_t max, std::string_view label);

// Puts the bookmark at index 0; the others keep their order one place back.
void insert_bookmark_first(std::vector<Bookmark>& bookmarks, Bookmark bookmark);

// Every bookmark in list order.
Result<json::Value> list_bookmarks(AppDataStore& store);

// Bookmarks the page a browser shows. The caller resolves the calling toolbar's
// browser and passes the URL and title the browser registry keeps for it; the
// registry's failures ("浏览窗口已关闭", its lock text) are the caller's, which
// keeps the store free of the browser layer. Answers the new bookmark, or the
// one already stored with that URL (then nothing is written).
Result<json::Value> add_current_bookmark(AppDataStore& store, std::string_view kept_url, std::string_view kept_title);

Result<json::Value> rename_bookmark(AppDataStore& store, std::string_view id, std::string_view title);

// True when a bookmark was removed; the file is written either way.
Result<json::Value> delete_bookmark(AppDataStore& store, std::string_view id);

// Moves a bookmark to `position` in the group of `category_id` (none: the
// uncategorised group); the list order does not change.
Result<json::Value> move_bookmark(AppDataStore& store, std::string_view id,
                                  const std::optional<std::string>& category_id, uint32_t position);

}  // namespace wispane
