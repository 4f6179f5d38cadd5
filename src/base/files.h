#pragma once

// Whole-file reads and the two atomic replacements used by the stores. Both
// write "<name>.tmp" beside the target, flush it to the disk and rename it over
// the target, so the target always holds either the old or the new content.

#include <filesystem>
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

}  // namespace wispane
