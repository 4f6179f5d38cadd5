/*
 * Checks and normalisation for record texts, ids and shortcuts, plus the keep_* filters that
 * normalize_app_data applies to each record. A filter returns false to drop a record. When it
 * keeps one, it has already rewritten the url and title to their trimmed, normalised forms and
 * added the id to the caller's seen set, so a later record with the same id is dropped.
 */
#include "storage/validate.h"

#include "base/text.h"

namespace wispane {
namespace {

// Tests single chars against ASCII ranges, so any byte of a non-ASCII UTF-8 character fails.
bool is_record_id_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

// validate_stored_url as a filter step: the normalised URL, or none.
std::optional<std::string> stored_url_or_none(std::string_view text) {
  auto url = validate_stored_url(text);
  if (!url) return std::nullopt;
  return std::move(url).value();
}

}  // namespace

Result<std::string> validate_text(std::string_view text, size_t largest, std::string_view length_message) {
  std::string trimmed = trim_unicode(text);
  // The length is judged before the characters, so an overlong title with a
  // control character inside reports its length.
  if (trimmed.empty() || count_code_points(trimmed) > largest) return Error{std::string(length_message)};
  if (contains_control_character(trimmed)) return Error{"文本不能包含控制字符"};
  return trimmed;
}

Status validate_record_id(std::string_view text) {
  // The limit counts bytes, unlike validate_text, which counts code points after trimming.
  if (text.empty() || text.size() > 64) return Error{"记录 ID 无效"};
  for (char c : text)
    if (!is_record_id_char(c)) return Error{"记录 ID 无效"};
  return ok();
}

Result<std::string> validate_shortcut_text(std::string_view text) {
  std::string trimmed = trim_unicode(text);
  if (trimmed.empty() || count_code_points(trimmed) > 128) return Error{"快捷键长度必须为 1 到 128 个字符"};
  if (contains_control_character(trimmed)) return Error{"快捷键不能包含控制字符"};
  return trimmed;
}

bool keep_history_entry(SeenTexts& seen_ids, HistoryEntry& entry) {
  if (!validate_record_id(entry.id)) return false;
  // A zero time counts as missing, and the entry is dropped.
  if (entry.visited_at == 0) return false;
  auto url = validate_stored_url(entry.url);
  auto title = validate_text(entry.title, max_title_length, title_length_message);
  if (!url || !title) return false;
  entry.url = std::move(url).value();
  entry.title = std::move(title).value();
  // The id is recorded only after every check passes, so an invalid record never claims an id that
  // a later valid record carries.
  return seen_ids.insert(entry.id).second;
}

bool keep_bookmark_category(SeenTexts& seen_ids, BookmarkCategory& category) {
  if (!validate_record_id(category.id)) return false;
  if (category.created_at == 0) return false;
  auto title = validate_text(category.title, max_category_title_length, category_title_length_message);
  if (!title) return false;
  category.title = std::move(title).value();
  return seen_ids.insert(category.id).second;
}

bool keep_bookmark(SeenTexts& seen_ids, SeenTexts& seen_urls, Bookmark& bookmark) {
  if (!validate_record_id(bookmark.id)) return false;
  if (bookmark.created_at == 0) return false;
  auto url = validate_stored_url(bookmark.url);
  auto title = validate_text(bookmark.title, max_title_length, title_length_message);
  if (!url || !title) return false;
  bookmark.url = std::move(url).value();
  bookmark.title = std::move(title).value();
  std::optional<std::string> icon;
  // A stored icon address that fails validation, or none at all, is replaced by one derived from
  // the page URL, with path /favicon.ico and no query or fragment.
  if (bookmark.favicon_url) icon = stored_url_or_none(*bookmark.favicon_url);
  bookmark.favicon_url = icon ? std::move(icon) : default_favicon_url(bookmark.url);
  // An invalid category id makes the bookmark uncategorised rather than dropping it.
  if (bookmark.category_id && !validate_record_id(*bookmark.category_id)) bookmark.category_id.reset();
  // A bookmark dropped for its URL keeps its id in the seen ids.
  if (!seen_ids.insert(bookmark.id).second) return false;
  // URLs are compared in normalised form, so two spellings of one address keep only the first
  // bookmark.
  return seen_urls.insert(bookmark.url).second;
}

}  // namespace wispane
