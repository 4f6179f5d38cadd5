#pragma once

// The real updater facility: release checks over HTTPS (libcurl) and installs
// checked against a minisign signature (OpenSSL). The interface the program
// uses is platform/updater.h.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/updater.h"

namespace wispane {

// The facility's own configuration. The endpoint list and key are empty by
// default: a build that has none configured has no update source.
struct UpdaterSettings {
  std::string current_version;  // the running version, SemVer
  std::vector<std::string> endpoints;
  std::string pubkey;
  // The program file that an install replaces; none means the running
  // executable (the resolved /proc/self/exe).
  std::optional<std::filesystem::path> install_target;
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds check_timeout{30'000};
  std::chrono::milliseconds download_timeout{600'000};
  std::uint64_t max_release_bytes = 1024 * 1024;
  std::uint64_t max_package_bytes = 256ull * 1024 * 1024;
};

// The real facility (in wispane_updater).
std::unique_ptr<UpdaterFacility> make_updater_facility(UpdaterSettings settings);

}  // namespace wispane
