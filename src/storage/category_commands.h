#pragma once

// The bodies of the bookmark category commands (arguments decoded and the
// caller checked by the dispatcher). The built-in category "default-bookmarks"
// can be neither renamed, deleted nor moved, and nothing is moved before it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/read.h"
#include "base/result.h"
#include "storage/store.h"

namespace wispane {

// "收藏分类名已存在" when a category other than `excepted_id` has the title.
Status ensure_unique_category_title(const std::vector<BookmarkCategory>& categories, std::string_view title,
                                    std::optional<std::string_view> excepted_id);

Result<json::Value> list_bookmark_categories(AppDataStore& store);
Result<json::Value> create_bookmark_category(AppDataStore& store, std::string_view title, uint32_t position);
Result<json::Value> rename_bookmark_category(AppDataStore& store, std::string_view id, std::string_view title);
// True when a category was deleted; its bookmarks join the end of the
// uncategorised group. The file is written either way.
Result<json::Value> delete_bookmark_category(AppDataStore& store, std::string_view id);
Result<json::Value> move_bookmark_category(AppDataStore& store, std::string_view id, uint32_t position);

}  // namespace wispane
