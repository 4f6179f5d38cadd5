/*
 * Turns whatever the data file holds into a usable snapshot at start. load_app_data reads and
 * decodes the file. normalize_app_data migrates version 1, drops invalid and duplicate records,
 * renumbers positions and trims the history. seed_default_bookmarks then adds the built-in
 * category and bookmarks once per file. A file that exists but does not decode to version 1 or 2
 * gives a store marked damaged running on defaults, with no seeding and no write.
 */
#include "storage/load.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "base/clock.h"
#include "base/files.h"
#include "storage/codec.h"
#include "storage/record_id.h"
#include "storage/validate.h"

namespace wispane {
namespace {

// Positions are u32 while indices are size_t; counts past this saturate instead of wrapping.
constexpr uint32_t max_position = std::numeric_limits<uint32_t>::max();

// Index 5 gives 5; any index above 4294967295 gives max_position.
uint32_t clamp_position(size_t index) {
  return index > max_position ? max_position : static_cast<uint32_t>(index);
}

// Categories and bookmarks of version 1 had no categories; the bookmarks keep
// their list order as their positions.
void migrate_version_1(AppDataSnapshot& snapshot) {
  snapshot.bookmark_categories.clear();
  for (size_t i = 0; i < snapshot.bookmarks.size(); ++i) {
    snapshot.bookmarks[i].category_id.reset();
    snapshot.bookmarks[i].position = clamp_position(i);
  }
}

// keep may edit the record it is given (the keep_* filters store normalised texts), so the lambda
// passes T& rather than a const reference.
template <typename T, typename Keep>
void keep_only(std::vector<T>& list, Keep&& keep) {
  std::erase_if(list, [&](T& record) { return !keep(record); });
}

}  // namespace

const std::array<DefaultBookmarkRow, 21> default_bookmark_table = {{
    {"百度", "https://www.baidu.com/"},
    {"必应", "https://www.bing.com/"},
    {"谷歌", "https://www.google.com/"},
    {"哔哩哔哩", "https://www.bilibili.com/"},
    {"知乎", "https://www.zhihu.com/"},
    {"微博", "https://weibo.com/"},
    {"豆瓣", "https://www.douban.com/"},
    {"淘宝", "https://www.taobao.com/"},
    {"京东", "https://www.jd.com/"},
    {"网易", "https://www.163.com/"},
    {"腾讯网", "https://www.qq.com/"},
    {"新浪", "https://www.sina.com.cn/"},
    {"优酷", "https://www.youku.com/"},
    {"爱奇艺", "https://www.iqiyi.com/"},
    {"小红书", "https://www.xiaohongshu.com/"},
    {"携程", "https://www.ctrip.com/"},
    {"高德地图", "https://www.amap.com/"},
    {"维基百科", "https://zh.wikipedia.org/"},
    {"GitHub", "https://github.com/"},
    {"YouTube", "https://www.youtube.com/"},
    {"抖音", "https://www.douyin.com/"},
}};

// The stable sort keeps list order among equal positions: positions 3, 0, 3 are ordered 0, first
// 3, second 3 and renumbered 0, 1, 2.
void renumber_categories(std::vector<BookmarkCategory>& categories) {
  std::stable_sort(categories.begin(), categories.end(),
                   [](const BookmarkCategory& a, const BookmarkCategory& b) { return a.position < b.position; });
  for (size_t i = 0; i < categories.size(); ++i) categories[i].position = clamp_position(i);
}

void renumber_bookmark_positions(std::vector<Bookmark>& bookmarks) {
  // Groups by category id; none (uncategorised) sorts first in the map and is one group.
  std::map<std::optional<std::string_view>, std::vector<size_t>> groups;
  for (size_t i = 0; i < bookmarks.size(); ++i) {
    const auto& category = bookmarks[i].category_id;
    groups[category ? std::optional<std::string_view>(*category) : std::nullopt].push_back(i);
  }
  for (auto& [category, members] : groups) {
    std::stable_sort(members.begin(), members.end(),
                     [&](size_t a, size_t b) { return bookmarks[a].position < bookmarks[b].position; });
    // A group at indices 0, 1, 2 with positions 7, 2, 7 is visited as 1, 0, 2, so those bookmarks
    // end with positions 1, 0, 2.
    for (size_t k = 0; k < members.size(); ++k) bookmarks[members[k]].position = clamp_position(k);
  }
}

std::optional<AppDataSnapshot> normalize_app_data(std::optional<AppDataSnapshot> content) {
  // None in gives none out; the caller substitutes defaults.
  if (!content) return std::nullopt;
  AppDataSnapshot& s = *content;
  if (s.version == 1) {
    migrate_version_1(s);
  } else if (s.version != 2) {
    // Any other version, 0 or a newer one, is discarded for defaults rather than normalised, and
    // load_app_data treats the file as damaged.
    return default_app_data();
  }

  // Categories are filtered before bookmarks so that category_ids holds exactly the kept ids when
  // bookmarks are checked against it.
  SeenTexts category_ids;
  keep_only(s.bookmark_categories, [&](BookmarkCategory& c) { return keep_bookmark_category(category_ids, c); });
  renumber_categories(s.bookmark_categories);

  SeenTexts bookmark_ids, bookmark_urls;
  keep_only(s.bookmarks, [&](Bookmark& b) { return keep_bookmark(bookmark_ids, bookmark_urls, b); });
  // A bookmark whose category was dropped becomes uncategorised instead of being removed.
  for (Bookmark& b : s.bookmarks)
    if (b.category_id && !category_ids.contains(*b.category_id)) b.category_id.reset();
  // Renumbering runs after that reset so that those bookmarks join the uncategorised group.
  renumber_bookmark_positions(s.bookmarks);

  SeenTexts history_ids;
  keep_only(s.history, [&](HistoryEntry& h) { return keep_history_entry(history_ids, h); });
  // The list is newest first, so the cut drops the oldest entries.
  if (s.history.size() > max_history_entries) s.history.resize(max_history_entries);

  // An unusable shortcut resets every setting to its default, not just the shortcut; a usable one
  // is stored trimmed.
  auto shortcut = validate_shortcut_text(s.settings.shortcut);
  if (shortcut) {
    s.settings.shortcut = std::move(shortcut).value();
  } else {
    s.settings = default_app_settings();
  }
  s.version = app_data_version;
  return content;
}

// When no category has the default id, existing positions shift up by one (saturating) and the new
// category takes 0. For example, 0 and 1 become 1 and 2 with the default at 0, and renumbering
// then sorts it first.
void seed_default_bookmarks(AppDataSnapshot& snapshot) {
  auto& categories = snapshot.bookmark_categories;
  bool has_default = std::any_of(categories.begin(), categories.end(),
                                 [](const BookmarkCategory& c) { return c.id == default_category_id; });
  if (!has_default) {
    for (auto& c : categories)
      if (c.position != max_position) ++c.position;
    categories.push_back(BookmarkCategory{std::string(default_category_id), std::string(default_category_title), 0,
                                          unix_time_millis()});
    renumber_categories(categories);
  }

  auto& bookmarks = snapshot.bookmarks;
  SeenTexts seen_urls;
  // Rows whose URL is already bookmarked are skipped, and the same set catches a URL repeated
  // within the table.
  for (const auto& b : bookmarks) seen_urls.insert(b.url);
  size_t in_default = std::count_if(bookmarks.begin(), bookmarks.end(), [](const Bookmark& b) {
    return b.category_id && *b.category_id == default_category_id;
  });
  // Seeded bookmarks continue after those already in the default category: with 3 there, they take
  // positions 3, 4 and so on.
  uint32_t next_position = clamp_position(in_default);
  uint64_t now = unix_time_millis();
  for (const auto& row : default_bookmark_table) {
    if (!seen_urls.insert(std::string(row.url)).second) continue;
    Bookmark b;
    // The check scans the list including bookmarks pushed in earlier iterations, so seeded ids
    // never repeat an id in the list.
    b.id = make_unused_record_id('b', [&](const std::string& id) {
      return std::any_of(bookmarks.begin(), bookmarks.end(), [&](const Bookmark& other) { return other.id == id; });
    });
    b.url = std::string(row.url);
    b.title = std::string(row.title);
    b.favicon_url = default_favicon_url(row.url);
    b.category_id = std::string(default_category_id);
    b.created_at = now;
    b.position = next_position;
    if (next_position != max_position) ++next_position;
    bookmarks.push_back(std::move(b));
  }
  // Set even when every row was skipped, so seeding happens once per file.
  snapshot.default_bookmarks_seed_version = 1;
}

std::unique_ptr<AppDataStore> load_app_data(const std::filesystem::path& data_folder) {
  std::filesystem::path path = data_folder / app_data_file_name;
  struct stat metadata;
  // Existence is recorded separately from reading, so a file that exists but cannot be read or
  // decoded counts as damaged.
  bool present = ::stat(path.c_str(), &metadata) == 0;

  std::optional<AppDataSnapshot> parsed;
  if (auto bytes = read_file(path)) {
    if (auto decoded = decode_app_data(*bytes)) parsed = std::move(decoded).value();
  }
  // Judged on the stored version, because normalisation rewrites version 1 to the current version.
  bool accepted = parsed && (parsed->version == 1 || parsed->version == 2);
  bool migrated = parsed && parsed->version == 1;

  // normalize_app_data gives none only for none, so value_or covers a missing or undecodable file.
  AppDataSnapshot snapshot = normalize_app_data(std::move(parsed)).value_or(default_app_data());
  if (present && !accepted) return std::make_unique<AppDataStore>(path, std::move(snapshot), LoadedFile::damaged);

  bool seeded = false;
  if (snapshot.default_bookmarks_seed_version == 0) {
    seed_default_bookmarks(snapshot);
    seeded = true;
  }
  // A failed write at start is dropped: the next change writes the data again.
  if (seeded || migrated) (void)store_app_data(path, snapshot);
  return std::make_unique<AppDataStore>(path, std::move(snapshot));
}

}  // namespace wispane
