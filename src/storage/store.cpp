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

Status store_app_data(const std::filesystem::path& path, const AppDataSnapshot& snapshot) {
  std::string bytes = TRY(encode_app_data(snapshot));
  return write_app_data(path, bytes);
}

}  // namespace wispane
