#pragma once

// The bodies of the browser-window task commands, after their arguments were
// decoded and their caller checked by the dispatcher. Each runs on a worker.

#include <optional>
#include <string>

#include "base/json/read.h"
#include "base/result.h"
#include "platform/app.h"

namespace wispane {

// A new browser window on `url`, or on the start page when no address is
// given; the reply object of the factory. open_browser and new_browser share it.
Result<json::Value> open_browser_command(App& app, const std::optional<std::string>& url);
// Clears all website data of the profile; null.
Result<json::Value> clear_site_data_command(App& app);

}  // namespace wispane
