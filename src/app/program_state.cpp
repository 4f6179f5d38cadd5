/*
 * Registers the updater facility and the shared state objects (browser manager, visibility
 * controller, shortcut status, program exit) on the application, and then the asynchronous
 * runtime.
 */
#include "app/program_state.h"

#include <exception>
#include <memory>

#include "app/exit_rules.h"
#include "app/shortcut_status.h"
#include "base/runtime/asio_runtime.h"
#include "browser/manager.h"
#include "browser/window_events.h"
#include "platform/updater/updater.h"
#include "window/visibility.h"

namespace wispane {

Status register_program_state(App& app) {
  app.manage<UpdaterFacility>(make_updater_facility(UpdaterSettings{.current_version = app.config().version}));
  app.emplace_state<BrowserManager>();
  app.emplace_state<VisibilityController>();
  app.emplace_state<ShortcutStatus>();
  // The last-window rule of the browser layer ends the program through this.
  app.emplace_state<ProgramExit>(ProgramExit{&exit_app});

  std::shared_ptr<AsioRuntime> runtime;
  // Only the runtime's construction can fail here; its exception text becomes the returned error,
  // and the runtime is not registered.
  try {
    runtime = std::make_shared<AsioRuntime>();
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
  app.manage<Runtime>(std::move(runtime));
  return ok();
}

}  // namespace wispane
