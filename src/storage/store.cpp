#include "storage/store.h"

#include "base/files.h"
#include "storage/codec.h"

namespace wispane {

Result<AppDataGuard> lock_app_data(AppDataStore& store) { return store.snapshot.lock(); }

Result<AppSettings> read_app_settings(AppDataStore& store) {
  auto data = TRY(lock_app_data(store));
  return data->settings;
}

Status write_app_data(const std::filesystem::path& path, std::string_view bytes) {
  if (!path.has_parent_path()) return Error{"应用数据目录无效"};
  return write_file_atomic_durable(path, bytes);
}

Status store_app_data(const std::filesystem::path& path, const AppDataSnapshot& snapshot,
                      DamagedFileKeeper* keeper) {
  // The buffer keeps its memory from one save to the next, so a save does not
  // grow a fresh string (and fault in fresh pages) every time.
  thread_local std::string buffer;
  buffer.clear();
  TRY(encode_app_data_into(buffer, snapshot));
  Status written = keeper ? keeper->keep_before_replace(path) : ok();
  if (written) written = write_app_data(path, buffer);
  if (buffer.capacity() > 4 * 1024 * 1024) std::string().swap(buffer);
  return written;
}

}  // namespace wispane
