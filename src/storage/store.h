#pragma once

// AppDataStore: the snapshot in memory for the whole run, and the one change
// operation through which every change is made and written before the caller
// answers. Lock order: write_lock before the data lock, never the reverse. The
// write lock is held across the change, the encoding and the file write, so a
// second change waits for the first one's write; the change works on a copy
// that replaces the snapshot only once it is on the disk, so a reader never
// waits for a disk and never sees a change that is not written yet.
//
// The changes of commands and of the history go through `writes`, a queue on
// the worker threads, so that no write keeps the main thread (and every frame
// of the user interface) waiting for the disk.

#include <filesystem>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/files.h"
#include "base/guarded.h"
#include "base/result.h"
#include "base/runtime/serial_queue.h"
#include "storage/model.h"

namespace wispane {

inline constexpr std::string_view app_data_file_name = "app-data.json";

struct AppDataStore {
  // `loaded` says whether start found a damaged file in its place, whose bytes
  // are kept beside it before the first write replaces it.
  AppDataStore(std::filesystem::path file, AppDataSnapshot data, LoadedFile loaded = LoadedFile::usable)
      : path(std::move(file)),
        snapshot("应用数据不可用", std::move(data)),
        write_lock("应用数据写入锁不可用", DamagedFileKeeper(loaded)) {}
  AppDataStore(const AppDataStore&) = delete;
  AppDataStore& operator=(const AppDataStore&) = delete;

  // Full path of "app-data.json".
  const std::filesystem::path path;
  // The data lock.
  Guarded<AppDataSnapshot> snapshot;
  // Serialises changes and file writes, and guards what the file on the disk
  // still needs before it is replaced.
  Guarded<DamagedFileKeeper> write_lock;
  // Where changes run off the main thread, one after the other in the order asked.
  SerialQueue writes;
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

// Encodes `snapshot` and writes it to `path`; with a keeper (held under the
// write lock), a damaged file's bytes are kept before the write replaces them.
Status store_app_data(const std::filesystem::path& path, const AppDataSnapshot& snapshot,
                      DamagedFileKeeper* keeper = nullptr);

// The change protocol. `change(AppDataSnapshot&)` edits the snapshot and answers
// the command's reply or an error text (a Result). It runs on a copy taken under
// the write lock; the copy becomes the snapshot only once it is written, so
// when the change, the encoding or the write fails, memory still equals the
// file's last good content. The data lock is held only to copy and to swap.
template <typename Change>
auto save_app_data(AppDataStore& store, Change&& change) -> std::invoke_result_t<Change&, AppDataSnapshot&> {
  using Reply = std::invoke_result_t<Change&, AppDataSnapshot&>;
  auto write_guard = store.write_lock.lock();
  if (!write_guard) return Error{write_guard.error()};
  AppDataSnapshot working;
  {
    auto data = lock_app_data(store);
    if (!data) return Error{data.error()};
    working = **data;
  }
  Reply reply = change(working);
  if (!reply) return reply;
  Status stored = store_app_data(store.path, working, &**write_guard);
  if (!stored) return Error{stored.error()};
  auto data = lock_app_data(store);
  if (!data) return Error{data.error()};
  **data = std::move(working);
  // The guards release the data lock first, then the write lock.
  return reply;
}

}  // namespace wispane
