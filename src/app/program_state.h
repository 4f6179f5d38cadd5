#pragma once

// The shared state objects that exist before any window does, and the
// facilities registered with them.

#include "base/result.h"
#include "platform/app.h"

namespace wispane {

// Registers, in this order, the updater facility, BrowserManager,
// VisibilityController, ShortcutStatus ("Ctrl+Alt+B", no error) and the
// asynchronous runtime.
// Fails only when the runtime's threads cannot be started.
Status register_program_state(App& app);

}  // namespace wispane
