/*
 * Carries out the bookmark commands on the shared app data store. Reads copy the list under
 * lock_app_data and serialise after the lock is let go; changes run inside a save_app_data
 * callback that edits the snapshot and hands back the reply. Positions count within a group: the
 * bookmarks with no category_id form one group, and each category forms another. A new bookmark
 * takes position 0 in the uncategorised group, and the others in it move up one place. A move
 * numbers the target group again from 0, and the list order stays as it was.
 */
#include "storage/bookmark_commands.h"

#include <algorithm>
#include <limits>

#include "base/clock.h"
#include "base/text.h"
#include "storage/codec.h"
#include "storage/load.h"
#include "storage/record_id.h"
#include "storage/validate.h"

namespace wispane {
namespace {

// The highest position a bookmark can hold; a shift or a count that would pass it fails with an
// error instead of wrapping around.
constexpr uint32_t max_position = std::numeric_limits<uint32_t>::max();

// Linear search by id. The pointer stays valid only while the vector is not resized.
Bookmark* find_bookmark(std::vector<Bookmark>& bookmarks, std::string_view id) {
  auto it = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const Bookmark& b) { return b.id == id; });
  return it == bookmarks.end() ? nullptr : &*it;
}

const Bookmark* find_bookmark_by_url(const std::vector<Bookmark>& bookmarks, std::string_view url) {
  auto it = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const Bookmark& b) { return b.url == url; });
  return it == bookmarks.end() ? nullptr : &*it;
}

// Two empty values are the same group (uncategorised); two set values match only on equal id text.
bool same_group(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

}  // namespace

// `max` itself is allowed, so that it can mean "after the last one": with 3 members, positions 0
// to 3 pass and 4 fails.
Result<uint32_t> check_position_range(uint32_t position, uint64_t max, std::string_view label) {
  if (position <= max) return position;
  return Error{std::string(label) + "位置必须在 0 到 " + std::to_string(max) + " 之间"};
}

void insert_bookmark_first(std::vector<Bookmark>& bookmarks, Bookmark bookmark) {
  bookmarks.insert(bookmarks.begin(), std::move(bookmark));
}

// The lock is held only while the copy is made; serialising runs after the block has released it.
Result<json::Value> list_bookmarks(AppDataStore& store) {
  std::vector<Bookmark> copy;
  {
    auto data = TRY(lock_app_data(store));
    copy = data->bookmarks;
  }
  json::Value list = json::Value::array();
  for (const auto& b : copy) list.push_back(serialize_bookmark(b));
  return list;
}

// Both values are validated before any lock is taken, so that bad input fails without touching the
// store.
Result<json::Value> add_current_bookmark(AppDataStore& store, std::string_view kept_url, std::string_view kept_title) {
  // A page without a title is stored under its URL text as the registry holds it.
  std::string_view title_source = trim_unicode(kept_title).empty() ? kept_url : kept_title;
  std::string url = TRY(validate_stored_url(kept_url));
  std::string title = TRY(validate_text(title_source, max_title_length, title_length_message));

  // First look, under the data lock alone: an already stored page is answered
  // without taking the write lock or writing.
  {
    auto data = TRY(lock_app_data(store));
    if (const Bookmark* existing = find_bookmark_by_url(data->bookmarks, url))
      return serialize_bookmark(*existing);
  }
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    // Second look: the same page may have been stored between the two locks.
    if (const Bookmark* existing = find_bookmark_by_url(s.bookmarks, url)) return serialize_bookmark(*existing);
    for (Bookmark& b : s.bookmarks) {
      if (b.category_id) continue;
      // A bookmark already at the highest position cannot move up one, so the add fails instead of
      // wrapping to 0.
      if (b.position == max_position) return Error{"收藏位置超出范围"};
      ++b.position;
    }
    Bookmark bookmark;
    // The predicate reports an id as in use when find_bookmark returns a non-null pointer.
    bookmark.id = make_unused_record_id('b', [&](const std::string& id) { return find_bookmark(s.bookmarks, id); });
    bookmark.url = url;
    bookmark.title = title;
    bookmark.favicon_url = default_favicon_url(url);
    bookmark.created_at = unix_time_millis();
    bookmark.position = 0;
    // The reply is built before the bookmark is moved into the list, which leaves the local object
    // empty.
    json::Value reply = serialize_bookmark(bookmark);
    insert_bookmark_first(s.bookmarks, std::move(bookmark));
    return reply;
  });
}

Result<json::Value> rename_bookmark(AppDataStore& store, std::string_view id, std::string_view title) {
  TRY(validate_record_id(id));
  std::string trimmed = TRY(validate_text(title, max_title_length, title_length_message));
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    Bookmark* bookmark = find_bookmark(s.bookmarks, id);
    if (!bookmark) return Error{"找不到收藏"};
    bookmark->title = trimmed;
    return serialize_bookmark(*bookmark);
  });
}

Result<json::Value> delete_bookmark(AppDataStore& store, std::string_view id) {
  TRY(validate_record_id(id));
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    // An unknown id still goes through save_app_data, so the file is written; the reply is whether
    // the list got shorter.
    size_t before = s.bookmarks.size();
    remove_bookmarks_with_id(s.bookmarks, id);
    renumber_bookmark_positions(s.bookmarks);
    return json::Value(s.bookmarks.size() != before);
  });
}

Result<json::Value> move_bookmark(AppDataStore& store, std::string_view id,
                                  const std::optional<std::string>& category_id, uint32_t position) {
  TRY(validate_record_id(id));
  if (category_id) TRY(validate_record_id(*category_id));
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    if (category_id && std::none_of(s.bookmark_categories.begin(), s.bookmark_categories.end(),
                                    [&](const BookmarkCategory& c) { return c.id == *category_id; }))
      return Error{"找不到收藏分类"};
    Bookmark* moved = find_bookmark(s.bookmarks, id);
    if (!moved) return Error{"找不到收藏"};

    // The other members of the target group by (position, list index).
    std::vector<size_t> work;
    for (size_t i = 0; i < s.bookmarks.size(); ++i)
      if (s.bookmarks[i].id != id && same_group(s.bookmarks[i].category_id, category_id)) work.push_back(i);
    // A stable sort keeps bookmarks with equal positions in their list order.
    std::stable_sort(work.begin(), work.end(),
                     [&](size_t a, size_t b) { return s.bookmarks[a].position < s.bookmarks[b].position; });
    // A position equal to the group size puts the bookmark last: with 2 others, position 2 puts it
    // after both.
    TRY(check_position_range(position, work.size(), "收藏"));
    // Once the moved bookmark is inserted, the largest index is work.size(), and it must fit into
    // a uint32_t position.
    if (work.size() > max_position) return Error{"收藏位置超出范围"};
    // The moved bookmark's index comes from its pointer; s.bookmarks is not resized in this
    // callback, so the pointer is still valid.
    work.insert(work.begin() + position, static_cast<size_t>(moved - s.bookmarks.data()));

    moved->category_id = category_id;
    // Only positions change. With A at 0 and B at 1, moving C to position 1 gives A 0, C 1, B 2.
    for (size_t i = 0; i < work.size(); ++i) s.bookmarks[work[i]].position = static_cast<uint32_t>(i);
    renumber_bookmark_positions(s.bookmarks);
    return serialize_bookmark(*moved);
  });
}

}  // namespace wispane
