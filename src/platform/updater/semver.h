#pragma once

// Semantic versions (semver.org 2.0.0): strict parsing and precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace wispane {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::string build;                     // kept, but plays no part in precedence
};

// "1.2.3", "1.2.3-rc.1+build.5". Leading zeros, empty identifiers and
// characters outside [0-9A-Za-z-] are refused.
Result<SemVer> parse_semver(std::string_view text);

// Precedence: major, minor, patch numerically; a pre-release ranks below its
// release; pre-release identifiers compare numerically when both are numeric,
// numeric below alphanumeric, otherwise in ASCII order; a shorter identifier
// list ranks lower when all before are equal. Build metadata is ignored.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace wispane
