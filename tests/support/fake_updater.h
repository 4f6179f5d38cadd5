#pragma once

// A scripted updater facility for unit tests of the update commands: no
// network, no files. Each answer is set beforehand; every call is recorded.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/updater.h"

namespace wispane {

struct FakeUpdaterScript {
  // Answers of the builder; none means success. Endpoints are refused only
  // when an error is set here, so a test decides what the facility rejects.
  std::optional<std::string> endpoints_error;
  std::optional<std::string> build_error;
  // Answer of check(): an offered update, nothing (the default) or an error.
  std::optional<OfferedUpdate> offered;
  std::optional<std::string> check_error;
  // Answer of download_and_install(); none means installed.
  std::optional<std::string> install_error;
};

struct FakeUpdaterLog {
  std::vector<std::vector<std::string>> endpoint_lists;  // each set_endpoints call
  std::vector<std::string> pubkeys;                      // each set_pubkey call
  int builds = 0;                                        // successful builds
  int checks = 0;
  std::vector<OfferedUpdate> installs;  // each download_and_install call
};

class FakeUpdaterFacility final : public UpdaterFacility {
 public:
  FakeUpdaterScript script;
  FakeUpdaterLog log;

  std::unique_ptr<UpdaterBuilder> builder() override;
};

}  // namespace wispane
