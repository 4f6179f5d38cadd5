#pragma once

// The program lives in the tray: closing the launcher or the settings window
// hides it, and an exit the framework starts by itself is refused until the
// program has decided to quit. When it has, the exit unregisters the global
// shortcuts and writes the window state one last time, marked as exiting, so
// that the browser windows still open come back at the next start.

#include "platform/app.h"

namespace wispane {

void on_run_event(App& app, RunEvent& event);
void on_window_event(App& app, Window& window, WindowEvent& event);

// Asks the event loop to exit with code 0 (through on_run_event); when the
// request cannot be delivered, ends the process with code 0 at once.
void exit_app(App& app);

}  // namespace wispane
