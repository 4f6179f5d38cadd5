#pragma once

// Start-up: the shared state objects that exist before any window does, then
// set-up, which runs once on the main thread when the event loop is ready, after
// the declared windows exist and before any page's command is handled. It loads
// both stores, builds the tray, registers the global shortcut and brings back
// the browser windows of the last run. Only resolving the data folder, building
// the tray and restoring the windows can fail it; loading never does.

#include "base/result.h"
#include "platform/app.h"

namespace wispane {

// Registers, in this order, the updater facility, BrowserManager,
// VisibilityController, ShortcutStatus ("Ctrl+Alt+B", no error), the program's
// exit and the asynchronous runtime. Fails only when the runtime's threads
// cannot be started.
Status register_program_state(App& app);

Status setup(App& app);

}  // namespace wispane
