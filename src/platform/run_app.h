#pragma once

// The entry into the framework's event loop, implemented by the backend
// (platform/gtk). Kept apart from app.h so that code under unit test never
// links it.

#include "platform/app.h"

namespace wispane {

// Connects to the display the application needs; the reason when there is none.
// Called before run_app, whose application cannot be built without it, and
// while the process has no thread but the calling one: what the engine reads
// from the environment for `config` is set first.
Status open_display(const AppConfig& config);

// Builds the application from the configuration and hooks and runs the event
// loop on the calling (main) thread until the program ends; never returns.
//
// Single instance: the first launch owns the identifier on the session bus; a
// later launch hands its arguments and working folder to the first one's
// on_second_instance and exits with status 0 at once. Without a session bus the
// program runs on its own (one diagnostic line). The first launch also locks
// its data folder (a file in the user's runtime folder): a launch that cannot
// hand over to the first one and finds the lock held writes one line on
// stderr and exits with status 1, before anything is written.
//
// When the loop is ready the declared windows are created (a failure ends the
// program with "Failed to setup app: <text>"), then set-up runs. When the loop
// ends the process exits with the exit code; after App::restart the program is
// started again first, from the program file's path as it was at start (an
// update replaces that file).
[[noreturn]] void run_app(AppConfig config, AppHooks hooks, int argc, char** argv);

}  // namespace wispane
