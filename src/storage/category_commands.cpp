/*
 * Carries out the bookmark category commands in the same pattern as the bookmark commands: values
 * are checked before the lock, and changes are made inside a save_app_data callback. Category
 * positions give the order of the categories. Create inserts the new category at the index of its
 * position, then calls renumber_categories. Move sorts the vector by position and gives the
 * categories 0 to n-1. Delete first moves the category's bookmarks to the end of the uncategorised
 * group, keeping their old order, and only then removes the category.
 */
#include "storage/category_commands.h"

#include <algorithm>
#include <limits>

#include "base/clock.h"
#include "storage/bookmark_commands.h"
#include "storage/codec.h"
#include "storage/load.h"
#include "storage/record_id.h"
#include "storage/validate.h"

namespace wispane {
namespace {

// The highest position; a count that would pass it fails with an error instead of wrapping.
constexpr uint32_t max_position = std::numeric_limits<uint32_t>::max();

BookmarkCategory* find_category(std::vector<BookmarkCategory>& categories, std::string_view id) {
  auto it = std::find_if(categories.begin(), categories.end(), [&](const BookmarkCategory& c) { return c.id == id; });
  return it == categories.end() ? nullptr : &*it;
}

}  // namespace

// `excepted_id` lets a rename keep its own title. Create passes none, so every category counts.
// Titles are compared for exact equality.
Status ensure_unique_category_title(const std::vector<BookmarkCategory>& categories, std::string_view title,
                                    std::optional<std::string_view> excepted_id) {
  for (const auto& c : categories)
    if ((!excepted_id || c.id != *excepted_id) && c.title == title) return Error{"收藏分类名已存在"};
  return ok();
}

// The lock covers only the copy; serialising runs after it is released.
Result<json::Value> list_bookmark_categories(AppDataStore& store) {
  std::vector<BookmarkCategory> copy;
  {
    auto data = TRY(lock_app_data(store));
    copy = data->bookmark_categories;
  }
  json::Value list = json::Value::array();
  for (const auto& c : copy) list.push_back(serialize_bookmark_category(c));
  return list;
}

Result<json::Value> create_bookmark_category(AppDataStore& store, std::string_view title, uint32_t position) {
  // The title is validated before the lock is taken.
  std::string trimmed = TRY(validate_text(title, max_category_title_length, category_title_length_message));
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    auto& categories = s.bookmark_categories;
    TRY(ensure_unique_category_title(categories, trimmed, std::nullopt));
    // A position equal to the number of categories adds the new one after all the others.
    TRY(check_position_range(position, categories.size(), "收藏分类"));
    BookmarkCategory category;
    category.id = make_unused_record_id('c', [&](const std::string& id) { return find_category(categories, id); });
    category.title = trimmed;
    category.position = position;
    category.created_at = unix_time_millis();
    // Inserted before the category that held the place, so the stable sort
    // keeps it there.
    categories.insert(categories.begin() + position, category);
    renumber_categories(categories);
    // The new category is found again by id, because renumber_categories runs after the insert;
    // the local `category` is a copy.
    return serialize_bookmark_category(*find_category(categories, category.id));
  });
}

Result<json::Value> rename_bookmark_category(AppDataStore& store, std::string_view id, std::string_view title) {
  TRY(validate_record_id(id));
  // Refused before any lock, by an id comparison alone.
  if (id == default_category_id) return Error{"默认收藏夹不可重命名"};
  std::string trimmed = TRY(validate_text(title, max_category_title_length, category_title_length_message));
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    TRY(ensure_unique_category_title(s.bookmark_categories, trimmed, id));
    BookmarkCategory* category = find_category(s.bookmark_categories, id);
    if (!category) return Error{"找不到收藏分类"};
    category->title = trimmed;
    return serialize_bookmark_category(*category);
  });
}

Result<json::Value> delete_bookmark_category(AppDataStore& store, std::string_view id) {
  TRY(validate_record_id(id));
  if (id == default_category_id) return Error{"默认收藏夹不可删除"};
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    // An unknown id answers false, but the callback still returns normally, so the save goes
    // ahead.
    if (!find_category(s.bookmark_categories, id)) return json::Value(false);
    auto& bookmarks = s.bookmarks;
    // Counting starts after the bookmarks already uncategorised. With 3 of those, members at
    // positions 5 and 2 become 4 and 3.
    uint64_t next = std::count_if(bookmarks.begin(), bookmarks.end(), [](const Bookmark& b) { return !b.category_id; });
    std::vector<size_t> members;
    for (size_t i = 0; i < bookmarks.size(); ++i)
      if (bookmarks[i].category_id == id) members.push_back(i);
    std::stable_sort(members.begin(), members.end(),
                     [&](size_t a, size_t b) { return bookmarks[a].position < bookmarks[b].position; });
    for (size_t i : members) {
      // Checked before each assignment, so that no position wraps past the uint32_t range.
      if (next > max_position) return Error{"收藏位置超出范围"};
      bookmarks[i].category_id.reset();
      bookmarks[i].position = static_cast<uint32_t>(next++);
    }
    // Runs only after every member is detached, so no bookmark is left pointing at the removed id.
    remove_categories_with_id(s.bookmark_categories, id);
    renumber_categories(s.bookmark_categories);
    renumber_bookmark_positions(bookmarks);
    return json::Value(true);
  });
}

Result<json::Value> move_bookmark_category(AppDataStore& store, std::string_view id, uint32_t position) {
  TRY(validate_record_id(id));
  if (id == default_category_id) return Error{"默认收藏夹不可移动"};
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    auto& categories = s.bookmark_categories;
    // After this stable sort the vector index equals the order, and the found pointer and
    // `position` both refer to it.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const BookmarkCategory& a, const BookmarkCategory& b) { return a.position < b.position; });
    BookmarkCategory* found = find_category(categories, id);
    if (!found) return Error{"找不到收藏分类"};
    // Unlike create, `position` must name an existing place, since the count of categories does
    // not change.
    if (position >= categories.size()) return Error{"收藏分类位置无效"};
    // Place 0 is refused only while the default category holds it.
    if (position == 0 && categories.front().id == default_category_id) return Error{"默认收藏夹必须保持在首位"};
    // Guarantees that the index-to-position cast below cannot overflow.
    if (categories.size() - 1 > max_position) return Error{"收藏分类位置无效"};
    size_t from = static_cast<size_t>(found - categories.data());
    BookmarkCategory moved = std::move(categories[from]);
    // Removing and then inserting: moving A in [D, A, B, C] to position 3 gives [D, B, C, A].
    categories.erase(categories.begin() + static_cast<std::ptrdiff_t>(from));
    categories.insert(categories.begin() + position, std::move(moved));
    for (size_t i = 0; i < categories.size(); ++i) categories[i].position = static_cast<uint32_t>(i);
    return serialize_bookmark_category(categories[position]);
  });
}

}  // namespace wispane
