#pragma once

// AppDataStore: the snapshot in memory for the whole run, and the one change
// operation through which every change is made and written before the caller
// answers. Lock order: write_lock before the data lock, never the reverse; both
// are held across encoding and the file write, so a reader waits for a write
// to finish and a second change waits for the first one's write.

#include <filesystem>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/guarded.h"
#include "base/result.h"
#include "storage/model.h"

namespace wispane {

inline constexpr std::string_view app_data_file_name = "app-data.json";

struct AppDataStore {
  struct NoData {};

  AppDataStore(std::filesystem::path file, AppDataSnapshot data)
      : path(std::move(file)), snapshot("应用数据不可用", std::move(data)), write_lock("应用数据写入锁不可用") {}
  AppDataStore(const AppDataStore&) = delete;
  AppDataStore& operator=(const AppDataStore&) = delete;

  // Full path of "app-data.json".
  const std::filesystem::path path;
  // The data lock.
  Guarded<AppDataSnapshot> snapshot;
  // Serialises changes and file writes; guards nothing itself.
  Guarded<NoData> write_lock;
};

using AppDataGuard = Guarded<AppDataSnapshot>::Guard;

// The data lock; "应用数据不可用" once a holder failed.
Result<AppDataGuard> lock_app_data(AppDataStore& store);

// A copy of the settings, taken under the data lock.
Result<AppSettings> read_app_settings(AppDataStore& store);

// The atomic, durable write of the file: the temporary file "app-data.json.tmp"
// is written, flushed and renamed over the target, and the folder flushed; after
// a failure the temporary file is removed and the target is as it was.
Status write_app_data(const std::filesystem::path& path, std::string_view bytes);

// Encodes `snapshot` and writes it to `path`.
Status store_app_data(const std::filesystem::path& path, const AppDataSnapshot& snapshot);

// The change protocol. `change(AppDataSnapshot&)` edits the snapshot in place
// and answers the command's reply or an error text (a Result). The snapshot is
// backed up before the change and put back when the change, the encoding or
// the write fails, so memory always equals the file's last good content.
template <typename Change>
auto save_app_data(AppDataStore& store, Change&& change) -> std::invoke_result_t<Change&, AppDataSnapshot&> {
  using Reply = std::invoke_result_t<Change&, AppDataSnapshot&>;
  auto write_guard = store.write_lock.lock();
  if (!write_guard) return Error{write_guard.error()};
  auto data = lock_app_data(store);
  if (!data) return Error{data.error()};
  AppDataSnapshot& snapshot = **data;
  AppDataSnapshot backup = snapshot;
  Reply reply = change(snapshot);
  if (!reply) {
    snapshot = std::move(backup);
    return reply;
  }
  Status stored = store_app_data(store.path, snapshot);
  if (!stored) {
    snapshot = std::move(backup);
    return Error{stored.error()};
  }
  // The guards release the data lock first, then the write lock.
  return reply;
}

}  // namespace wispane
