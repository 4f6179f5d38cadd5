#pragma once

// The installed program file and its atomic replacement.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace wispane {

// The running executable, symbolic links resolved (/proc/self/exe).
Result<std::filesystem::path> running_program_path();

// Replaces `target` (links resolved) with `content`: writes a new file beside
// it, gives it the target's permission bits, flushes it to the disk and renames
// it over the target, then flushes the folder. Until the rename the target is
// untouched; on any failure the new file is removed again.
Status replace_program_file(const std::filesystem::path& target, std::string_view content);

}  // namespace wispane
