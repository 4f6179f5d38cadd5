#pragma once

// "app-data.json" and the command replies: the JSON form of every record, with
// the members in their fixed order, and the strict reading of the file.

#include <string>
#include <string_view>

#include "base/json/read.h"
#include "base/result.h"
#include "storage/model.h"

namespace wispane {

json::Value serialize_app_settings(const AppSettings& settings);
json::Value serialize_bookmark(const Bookmark& bookmark);
json::Value serialize_bookmark_category(const BookmarkCategory& category);
json::Value serialize_history_entry(const HistoryEntry& entry);
json::Value serialize_app_data(const AppDataSnapshot& snapshot);

// The file content: pretty JSON, two spaces per level, no final line feed.
Result<std::string> encode_app_data(const AppDataSnapshot& snapshot);
// The same, appended to `out` (a buffer kept between saves).
Status encode_app_data_into(std::string& out, const AppDataSnapshot& snapshot);

// Reads a file's bytes. Members may come in any order and unknown ones are
// skipped; anything else that is not of the snapshot's shape is an error.
// The version is not judged here (loading does that).
Result<AppDataSnapshot> decode_app_data(std::string_view bytes);

}  // namespace wispane
