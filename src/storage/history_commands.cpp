/*
 * Small helpers over the history list, plus the read-only history and settings commands.
 * list_history copies the list under the data lock and serializes only after releasing it.
 * clear_history goes through save_app_data, so the emptied list is on disk before memory changes.
 */
#include "storage/history_commands.h"

#include "storage/codec.h"

namespace wispane {

void prepend_history_entry(std::vector<HistoryEntry>& history, HistoryEntry entry) {
  history.insert(history.begin(), std::move(entry));
}

void cap_history(std::vector<HistoryEntry>& history) {
  if (history.size() > max_history_entries) history.resize(max_history_entries);
}

Result<json::Value> list_history(AppDataStore& store) {
  std::vector<HistoryEntry> copy;
  {
    auto data = TRY(lock_app_data(store));
    copy = data->history;
  }
  json::Value list = json::Value::array();
  for (const auto& h : copy) list.push_back(serialize_history_entry(h));
  return list;
}

Result<json::Value> clear_history(AppDataStore& store) {
  return save_app_data(store, [](AppDataSnapshot& s) -> Result<json::Value> {
    s.history.clear();
    return json::Value(nullptr);
  });
}

Result<json::Value> get_app_settings(AppDataStore& store) {
  return serialize_app_settings(TRY(read_app_settings(store)));
}

}  // namespace wispane
