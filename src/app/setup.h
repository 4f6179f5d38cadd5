#pragma once

// Set-up: runs once on the main thread when the event loop is ready, after the
// declared windows exist and before any page's command is handled. It loads
// both stores, builds the tray, registers the global shortcut and brings back
// the browser windows of the last run. Only resolving the data folder, building
// the tray and restoring the windows can fail it; loading never does.

#include "base/result.h"
#include "platform/app.h"

namespace wispane {

Status setup(App& app);

}  // namespace wispane
