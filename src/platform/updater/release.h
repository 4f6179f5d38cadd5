#pragma once

// The release description that an update endpoint answers with:
//   { "version": "1.2.0", "notes": "...", "pub_date": "...",
//     "platforms": { "linux-x86_64": { "url": "https://...", "signature": "..." } } }
// "notes" and "pub_date" may be left out or null.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/updater/semver.h"

namespace wispane {

struct ReleaseDescription {
  std::string version;  // without a leading "v"
  SemVer semver;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

// The key of this build's package under "platforms", e.g. "linux-x86_64".
std::string_view release_platform_key();

Result<ReleaseDescription> parse_release_description(std::string_view json, std::string_view platform_key);

}  // namespace wispane
