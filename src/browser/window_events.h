#pragma once

// A browser window's own events: its saved geometry follows moves and resizes,
// its web views are laid out again, a close request becomes the orderly close,
// and when the last browser window is gone the program may end.

#include <cstdint>
#include <functional>

#include "base/result.h"
#include "browser/registry.h"
#include "platform/app.h"

namespace wispane {

// How the browser layer ends the program: the shell registers its exit_app
// here at start, since this layer sits below the shell and cannot call it.
struct ProgramExit {
  std::function<void(App&)> exit_app;
};

// The handler registered for each browser window's outer window.
void on_browser_window_event(App& app, const BrowserLabels& labels, Window& window, WindowEvent& event);

// Stores the window's outer position and inner size in its saved record and
// schedules the debounced save; a failure is written as a diagnostic line.
void record_window_geometry(App& app, std::uint64_t id, Window& window);

// The orderly close: removes the saved record (unless the store is exiting),
// pauses the page's media, destroys the window and then closes its web views.
// When the window cannot be destroyed, the record is stored again and the
// browser stays registered.
Status close_browser_window(App& app, std::uint64_t id);

// After a browser window is destroyed: ends the program when no browser is
// left and the user chose not to keep running.
void apply_last_window_rule(App& app);

}  // namespace wispane
