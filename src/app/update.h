#pragma once

// Updates: the build-time update source (endpoint and signature public key),
// its validation, setting up the updater facility from it, and the settings
// window's two commands, the check and the signed install. No update state
// lives from one command to the next; each loads, builds and checks anew.
// Both commands block on the network: they run as tasks on a worker.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/read.h"
#include "base/result.h"
#include "base/url/url.h"
#include "platform/updater.h"

namespace wispane {

class App;

// The update endpoint and signature public key as they were written into the build.
struct UpdateSource {
  std::string_view endpoint;
  std::string_view pubkey;
};

// Those of this build (both empty unless the build was given them).
UpdateSource compiled_update_source();

// One build-time setting with leading and trailing white space removed.
std::string compiled_update_setting(std::string_view setting);

// A usable update source: an absolute HTTPS endpoint and the public key text.
struct UpdateConfig {
  Url endpoint;
  std::string pubkey;
};

// None when both settings are empty (updates not configured); an error when
// only one is given, the endpoint is not a URL or is not HTTPS.
Result<std::optional<UpdateConfig>> load_update_config(const UpdateSource& settings);

// An updater for exactly the configured endpoint and key, from the facility's
// own configuration.
Result<std::unique_ptr<Updater>> build_updater(UpdaterFacility& facility, const UpdateConfig& config);

// The reply of check_for_updates.
struct UpdateCheckResult {
  bool configured = false;
  bool available = false;
  std::string current_version;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::string message;
};

json::Value update_check_result_json(const UpdateCheckResult& result);

// check_for_updates: whether the endpoint offers a newer version.
Result<UpdateCheckResult> check_for_updates(App& app, const UpdateSource& settings);

// install_update: checks again, downloads the offered package, has its
// signature checked and installs it, then asks the framework to restart
// (through the exit rules). Answers only when something failed before the
// restart was asked for.
Status install_update(App& app, const UpdateSource& settings);

// The command bodies, with the settings of this build.
Result<json::Value> check_for_updates_command(App& app);
Result<json::Value> install_update_command(App& app);

}  // namespace wispane
