#pragma once

// The updater facility as the program sees it: a builder that takes the update
// endpoints and the signature public key, an updater that checks the endpoints
// for a newer release, and the signed download and install of an offered
// release. The program asks the framework to restart after an install.
//
// The real facility (platform/updater/updater.h, libcurl + OpenSSL) is the
// library wispane_updater; unit tests of the program use the fake in
// tests/support/fake_updater.h instead. Every call below that touches the
// network blocks: call it from a worker thread, never from the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace wispane {

// A release that the endpoint offers and that is newer than the running one.
struct OfferedUpdate {
  std::string version;               // SemVer, without a tag's leading "v"
  std::optional<std::string> notes;  // none when the release has no notes
  std::optional<std::string> pub_date;
  std::string url;        // the package for this platform
  std::string signature;  // its minisign signature (file text or base64 of it)
};

class Updater {
 public:
  virtual ~Updater() = default;

  // Asks the endpoints in order; the first that answers decides. No update
  // offered (HTTP 204, or a version that is not higher) is an empty optional.
  virtual Result<std::optional<OfferedUpdate>> check() = 0;

  // Downloads the package, checks its signature against the public key and
  // only then replaces the installed program file. Any failure leaves the
  // installed program as it was.
  virtual Status download_and_install(const OfferedUpdate& update) = 0;
};

class UpdaterBuilder {
 public:
  virtual ~UpdaterBuilder() = default;

  // Replaces the endpoint list. Refused, with nothing changed, when any entry
  // is not an absolute HTTPS URL.
  virtual Status set_endpoints(std::vector<std::string> endpoints) = 0;
  // The minisign public key: the key file's text or its base64 key line.
  virtual void set_pubkey(std::string pubkey) = 0;
  // Fails when no endpoint or no key is set, or the key cannot be read.
  virtual Result<std::unique_ptr<Updater>> build() = 0;
};

class UpdaterFacility {
 public:
  virtual ~UpdaterFacility() = default;
  // A builder that starts from the facility's own configuration.
  virtual std::unique_ptr<UpdaterBuilder> builder() = 0;
};

}  // namespace wispane
