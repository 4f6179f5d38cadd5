#pragma once

// The entry into the framework's event loop, implemented by the backend
// (platform/gtk). Kept apart from app.h so that code under unit test never
// links it.

#include "platform/app.h"

namespace wispane {

// Builds the application from the configuration and hooks and runs the event
// loop on the calling (main) thread until the program ends; never returns.
//
// Single instance: the first launch owns the identifier on the session bus; a
// later launch hands its arguments and working folder to the first one's
// on_second_instance and exits with status 0 at once. Without a session bus the
// program runs on its own (one diagnostic line).
//
// When the loop is ready the declared windows are created (a failure ends the
// program with "Failed to setup app: <text>"), then set-up runs. When the loop
// ends the process exits with the exit code; after App::restart the program is
// started again first.
[[noreturn]] void run_app(AppConfig config, AppHooks hooks, int argc, char** argv);

}  // namespace wispane
