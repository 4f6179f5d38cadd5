#pragma once

// Creating the desktop's real facilities and registering them with the
// application under their interface types. Implemented by the GTK backend;
// main thread only, once GTK runs (the set-up phase of the event loop).

#include "platform/app.h"

namespace wispane {

// Registers, in this order, the start-at-login facility (Autostart), the
// global-shortcut facility (GlobalShortcuts, still without a shortcut), the
// tray (Tray, not built yet) and the shell opener (ShellOpener). A
// global-shortcut facility that cannot be created (no X11 display) is
// registered as one that refuses every registration with that error, so that
// the program still starts and records the shortcut as not ready.
void register_desktop_facilities(App& app);

}  // namespace wispane
