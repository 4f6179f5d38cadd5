#pragma once

// The checks every value passes before the store keeps it. Each answers the
// value in the form to store or one display text; none takes a lock, so the
// commands run them before entering the change protocol.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/result.h"
#include "storage/model.h"

namespace wispane {

inline constexpr size_t max_title_length = 512;
inline constexpr std::string_view title_length_message = "标题长度必须为 1 到 512 个字符";
inline constexpr size_t max_category_title_length = 64;
inline constexpr std::string_view category_title_length_message = "分类名长度必须为 1 到 64 个字符";

// The URL parser's serialisation of the trimmed text, for http and https URLs
// with a host only, without a password: an address's password is never stored
// (the user name stays).
Result<std::string> validate_stored_url(std::string_view text);

// The trimmed text, 1 to `largest` code points, without control characters.
Result<std::string> validate_text(std::string_view text, size_t largest, std::string_view length_message);

// 1 to 64 of [0-9A-Za-z_-]; not trimmed.
Status validate_record_id(std::string_view text);

// The trimmed shortcut text, 1 to 128 code points, without control characters.
Result<std::string> validate_shortcut_text(std::string_view text);

// "<scheme>://<user:pass@host:port>/favicon.ico" of an http(s) page URL; none
// for anything else. Never fails.
std::optional<std::string> default_favicon_url(std::string_view page_url);

// The filters of a file read from the disk: each checks one record, stores its
// values in their normalised form, and answers whether to keep it. The sets
// live for one pass over one list and compare texts exactly.
using SeenTexts = std::unordered_set<std::string>;
bool keep_history_entry(SeenTexts& seen_ids, HistoryEntry& entry);
bool keep_bookmark_category(SeenTexts& seen_ids, BookmarkCategory& category);
bool keep_bookmark(SeenTexts& seen_ids, SeenTexts& seen_urls, Bookmark& bookmark);

}  // namespace wispane
