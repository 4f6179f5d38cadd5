#pragma once

// Whole-file reads and the two atomic replacements used by the stores. Both
// write "<name>.tmp" beside the target, flush it to the disk and rename it over
// the target, so the target always holds either the old or the new content.
// Beside them, the keeping of a damaged file's bytes before it is replaced.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wispane {

// "app-data.json" -> "app-data.json.tmp" (the extension "json" becomes "json.tmp").
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Reads the whole file. A missing file answers `FileMissing` in `missing` when given.
Result<std::string> read_file(const std::filesystem::path& path, bool* missing = nullptr);

// The app-data writer: creates the parent folders, writes the temporary file,
// fsyncs it, renames it over the target and fsyncs the folder (write-through).
// After any failure the temporary file is deleted; the target is untouched
// until the rename.
Status write_file_atomic_durable(const std::filesystem::path& target, std::string_view content);

// The window-state writer: the same without the folder sync; after a failure the
// temporary file is left in place (the next save replaces it).
Status write_file_atomic(const std::filesystem::path& target, std::string_view content);

// Whether the file a store read at start held content it could use. A file
// that is present but cannot be read, is not of the store's shape or is of a
// foreign version is damaged: the store runs on defaults, and the file's bytes
// must outlive the store's first write.
enum class LoadedFile : uint8_t { usable, damaged };

// What a kept copy's name adds to the file's name, before the time.
inline constexpr std::string_view kKeptCopyInfix = ".unreadable-";

// Keeps the bytes of `target` beside it under a name of its own:
// "<name>.unreadable-<UTC time as YYYYMMDD-HHMMSS>", with "-2", "-3", ... after
// it when that name is taken, so an earlier copy is never replaced. The copy is
// a second name of the same file (a hard link) where the file system has them,
// and a copy of its bytes where it has not. Answers the name kept under, none
// when there is no target, or the system's error text.
Result<std::optional<std::filesystem::path>> keep_file_beside(const std::filesystem::path& target,
                                                              std::chrono::system_clock::time_point now);

// The part of a store's write that guards a damaged file: used under the
// store's write lock, right before every replacement of the file. The first
// call after a damaged load keeps the file's bytes beside it; every later call
// does nothing. When they cannot be kept, the answer is an error and the file
// must not be replaced: the file may hold years of the user's data and this
// run's change only one, so the change fails (and says so) rather than the
// file being lost, and the next write tries to keep it again.
class DamagedFileKeeper {
 public:
  explicit DamagedFileKeeper(LoadedFile loaded = LoadedFile::usable) : m_pending(loaded == LoadedFile::damaged) {}

  Status keep_before_replace(const std::filesystem::path& target);

 private:
  bool m_pending;
};

}  // namespace wispane
