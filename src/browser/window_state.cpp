/*
 * Keeps the saved window records in an id-keyed map in memory and writes them out as one compact
 * JSON state file. The map, the pending-save generations and the file writer each sit behind their
 * own lock. Every file write first takes the write lock and then copies the map, so writes never
 * interleave and the DamagedFileKeeper runs before each replace. A change is saved either at once
 * (upsert or a settings update) or later through schedule_window_state_save. That function stamps
 * a per-browser generation so that only the newest delayed task for that browser writes.
 */
#include "browser/window_state.h"

#include <limits>
#include <utility>

#include "base/check.h"
#include "base/diag.h"
#include "base/files.h"
#include "base/json/decode.h"
#include "base/json/write.h"
#include "base/url/url.h"

namespace wispane {
namespace {

// The first three texts are given to the three guarded values at construction and name which lock
// became unusable. kNoRecord is the answer for an id with no record.
constexpr std::string_view kRecordsUnusable = "窗口状态不可用";
constexpr std::string_view kGenerationsUnusable = "状态防抖锁不可用";
constexpr std::string_view kWriteLockUnusable = "状态写入锁不可用";
constexpr std::string_view kNoRecord = "找不到窗口状态";
constexpr std::string_view kNoParentFolder = "状态文件目录无效";

// write_hide_mode and read_hide_mode share this one table, so the saved text and the accepted text
// cannot drift apart.
constexpr json::EnumText<HideMode> kHideModes[] = {
    {"none", HideMode::none},
    {"leave", HideMode::leave},
};

// StateFile's version is left at its default. Only the windows list is filled, from every record
// in map order.
StateFile state_file_of(const WindowStateStore::Records& records) {
  StateFile file;
  file.windows.reserve(records.size());
  for (const auto& [id, record] : records) file.windows.push_back(record);
  return file;
}

// These keys must match read_record's list: every field is required there, so a key renamed here
// makes the next load fail.
json::Value record_value(const WindowRecord& r) {
  json::Value v = json::Value::object();
  v["id"] = r.id;
  v["url"] = r.url;
  v["x"] = r.x;
  v["y"] = r.y;
  v["width"] = r.width;
  v["height"] = r.height;
  v["opacity"] = r.opacity;
  v["zoom"] = r.zoom;
  v["alwaysOnTop"] = r.always_on_top;
  v["hideMode"] = write_hide_mode(r.hide_mode);
  return v;
}

Result<WindowRecord> read_record(const json::Value& value) {
  auto fields = TRY(json::Fields::of(value, "WindowRecord",
                                     {"id", "url", "x", "y", "width", "height", "opacity", "zoom",
                                      "alwaysOnTop", "hideMode"},
                                     json::ArrayForm::accepted));
  WindowRecord r;
  // A record missing any field fails to decode instead of taking a default.
  r.id = TRY(fields.required("id", json::read_u64));
  r.url = TRY(fields.required("url", json::read_string));
  r.x = TRY(fields.required("x", json::read_i32));
  r.y = TRY(fields.required("y", json::read_i32));
  r.width = TRY(fields.required("width", json::read_u32));
  r.height = TRY(fields.required("height", json::read_u32));
  r.opacity = TRY(fields.required("opacity", json::read_f64));
  r.zoom = TRY(fields.required("zoom", json::read_f64));
  r.always_on_top = TRY(fields.required("alwaysOnTop", json::read_bool));
  r.hide_mode = TRY(fields.required("hideMode", read_hide_mode));
  return r;
}

// Encodes the state and replaces the file (base/files.h write_file_atomic);
// the caller holds `write_lock`, whose keeper first keeps a damaged file's
// bytes. A path without a parent folder gives "状态文件目录无效".
Status write_state(const std::filesystem::path& path, const StateFile& file, DamagedFileKeeper& keeper) {
  // Encoding comes first, so an encoding error leaves both the keeper and the file untouched.
  std::string bytes = TRY(encode_window_state(file));
  TRY(keeper.keep_before_replace(path));
  // A bare name such as "state.json" has an empty parent path and is refused here, after the
  // keeper has already run.
  if (path.parent_path().empty() || !path.has_filename()) return Error{std::string(kNoParentFolder)};
  return write_file_atomic(path, bytes);
}

}  // namespace

// The keeper is built from the loaded file and lives inside the write lock, so it is reached only
// by a caller holding that lock.
WindowStateStore::WindowStateStore(std::filesystem::path path, Records records, LoadedFile loaded)
    : m_path(std::move(path)),
      m_records(std::string(kRecordsUnusable), std::move(records)),
      m_save_generations(std::string(kGenerationsUnusable)),
      m_write_lock(std::string(kWriteLockUnusable), DamagedFileKeeper(loaded)) {}

void WindowStateStore::poison_for_testing(Lock lock) {
  switch (lock) {
    case Lock::records: m_records.poison_for_testing(); break;
    case Lock::save_generations: m_save_generations.poison_for_testing(); break;
    case Lock::write: m_write_lock.poison_for_testing(); break;
  }
}

// This counts the browsers whose delayed save is still waiting to run.
size_t WindowStateStore::pending_saves_for_testing() { return m_save_generations.lock().value()->size(); }

Result<WindowRecord> find_window_state(WindowStateStore& store, uint64_t id) {
  auto records = TRY(store.lock_window_states());
  auto it = records->find(id);
  if (it == records->end()) return Error{std::string(kNoRecord)};
  // It returns a copy, so the caller may keep using it after the lock is released.
  return it->second;
}

Result<std::vector<WindowRecord>> window_state_snapshot(WindowStateStore& store) {
  auto records = TRY(store.lock_window_states());
  return std::move(state_file_of(*records).windows);
}

Status upsert_window_state(WindowStateStore& store, WindowRecord record) {
  {
    // The map lock is dropped before saving, because save_window_state takes the write lock and
    // then locks the map again.
    auto records = TRY(store.lock_window_states());
    const uint64_t id = record.id;
    records->insert_or_assign(id, std::move(record));
  }
  return save_window_state(store);
}

Status save_window_state(WindowStateStore& store) {
  // The lock order is the write lock, then the map, as in update_window_state_settings. The map is
  // held only while it is copied, not during the file write.
  auto write_lock = TRY(store.m_write_lock.lock());
  StateFile file;
  {
    auto records = TRY(store.lock_window_states());
    file = state_file_of(*records);
  }
  return write_state(store.path(), file, *write_lock);
}

Status update_window_state_settings(WindowStateStore& store, uint64_t id, const WindowSettingsUpdate& update) {
  auto write_lock = TRY(store.m_write_lock.lock());
  // Both locks are held through the write, so no other change can slip in between the edit and its
  // rollback.
  auto records = TRY(store.lock_window_states());
  auto it = records->find(id);
  if (it == records->end()) return Error{std::string(kNoRecord)};
  WindowRecord& record = it->second;
  // The whole record is copied, so all fields roll back together. For example, opacity going from
  // 0.5 to 0.8 with a failed write is back at 0.5 in memory.
  const WindowRecord before = record;
  if (update.opacity) record.opacity = *update.opacity;
  if (update.zoom) record.zoom = *update.zoom;
  if (update.always_on_top) record.always_on_top = *update.always_on_top;
  if (update.hide_mode) record.hide_mode = *update.hide_mode;
  Status written = write_state(store.path(), state_file_of(*records), *write_lock);
  // A rejected value must not reach the file through a later save either.
  if (!written) record = before;
  return written;
}

bool is_recordable_window_url(std::string_view url) {
  // An empty address, or one longer than kMaxWindowUrlBytes, is refused before parsing. Only http
  // and https addresses are recorded.
  if (url.empty() || url.size() > kMaxWindowUrlBytes) return false;
  std::optional<Url> parsed = Url::parse(url);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

Status record_window_url(Runtime& runtime, WindowStateStore& store, uint64_t id, std::string url) {
  {
    auto records = TRY(store.lock_window_states());
    auto it = records->find(id);
    if (it == records->end()) return Error{std::string(kNoRecord)};
    // Only memory changes here; the file follows once the debounce delay has run.
    it->second.url = std::move(url);
  }
  return schedule_window_state_save(runtime, store, id);
}

Status schedule_window_state_save(Runtime& runtime, WindowStateStore& store, uint64_t id) {
  std::weak_ptr<WindowStateStore> weak = store.weak_from_this();
  // weak_from_this is empty unless the store is owned by a shared_ptr, and without it the delayed
  // task would have nothing to lock.
  WISPANE_CHECK(!weak.expired(), "the window-state store is owned by a shared_ptr");
  uint64_t generation = 0;
  {
    auto generations = TRY(store.m_save_generations.lock());
    // Drawn from one count for all browsers, so that a save that woke late
    // never takes an entry made after its own was gone for its own.
    if (store.m_last_generation < std::numeric_limits<uint64_t>::max()) ++store.m_last_generation;
    // A later call overwrites the id's entry. For example, calls stamped 7 and then 9 leave 9, so
    // the task carrying 7 finds a mismatch and returns, and the task carrying 9 writes.
    generation = (*generations)[id] = store.m_last_generation;
  }
  // When the store has gone by the time the task wakes, there is nothing left to save.
  runtime.spawn_after(kWindowStateDebounce, [weak = std::move(weak), id, generation] {
    debounced_save_task(weak, id, generation);
  });
  return ok();
}

void debounced_save_task(const std::weak_ptr<WindowStateStore>& weak, uint64_t id, uint64_t generation) {
  std::shared_ptr<WindowStateStore> store = weak.lock();
  // When the store is gone, there is nothing left to save.
  if (!store) return;
  {
    auto generations = store->m_save_generations.lock();
    // A poisoned generations lock ends the task without saving and without a diagnostic.
    if (!generations) return;
    auto it = (*generations)->find(id);
    if (it == (*generations)->end() || it->second != generation) return;
    // The last save asked for: every earlier one has woken before it, so the
    // entry goes (a closed browser's would stay for good) and the next change
    // starts a new one.
    (*generations)->erase(it);
  }
  // This writes every browser's records, not only this id's, and it runs after the generations
  // lock has been released.
  Status saved = save_window_state(*store);
  // A failed write is only logged; nothing here schedules a retry.
  if (!saved) diag("WINDOW_STATE_WRITE_ERROR", saved.error());
}

Result<std::string> encode_window_state(const StateFile& file) {
  json::Value windows = json::Value::array();
  for (const WindowRecord& r : file.windows) windows.push_back(record_value(r));
  json::Value root = json::Value::object();
  root["version"] = file.version;
  root["windows"] = std::move(windows);
  // The root holds version and windows, written in compact layout.
  return json::write(root, json::Layout::compact);
}

Result<StateFile> decode_window_state(std::string_view bytes) {
  json::Value root = TRY(json::parse(bytes));
  auto fields = TRY(json::Fields::of(root, "StateFile", {"version", "windows"}, json::ArrayForm::accepted));
  StateFile file;
  // The version is read but not compared here, so any version number decodes as long as the rest
  // of the file does.
  file.version = TRY(fields.required("version", json::read_u32));
  // Each array element goes through read_record, with the same required fields that record_value
  // writes.
  file.windows = TRY(fields.required("windows", [](const json::Value& v) { return json::read_array(v, read_record); }));
  return file;
}

std::string_view write_hide_mode(HideMode mode) { return json::enum_text(mode, kHideModes); }

Result<HideMode> read_hide_mode(const json::Value& value) { return json::read_enum(value, kHideModes); }

}  // namespace wispane
