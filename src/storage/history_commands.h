#pragma once

// The history list operations used by page-load recording, and the bodies of
// the history and settings reads (the caller checked by the dispatcher).

#include <vector>

#include "base/json/read.h"
#include "base/result.h"
#include "storage/store.h"

namespace wispane {

// Inserts the entry at index 0. Checks nothing: the caller validated the
// entry and drew its id.
void prepend_history_entry(std::vector<HistoryEntry>& history, HistoryEntry entry);

// Keeps the first (newest) 500 entries.
void cap_history(std::vector<HistoryEntry>& history);

// Every entry, newest first.
Result<json::Value> list_history(AppDataStore& store);

// Empties the history and writes the file (also when it was empty); null.
Result<json::Value> clear_history(AppDataStore& store);

// The settings; never writes.
Result<json::Value> get_app_settings(AppDataStore& store);

}  // namespace wispane
