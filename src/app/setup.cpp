#include "app/setup.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "app/exit_rules.h"
#include "app/shortcut.h"
#include "app/shortcut_status.h"
#include "app/tray_menu.h"
#include "base/runtime/asio_runtime.h"
#include "browser/manager.h"
#include "browser/window_events.h"
#include "platform/updater/updater.h"
#include "storage/load.h"
#include "window/restore.h"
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
  try {
    runtime = std::make_shared<AsioRuntime>();
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
  app.manage<Runtime>(std::move(runtime));
  return ok();
}

Status setup(App& app) {
  // Loading never fails: a missing file is seeded and written, a damaged one
  // gives defaults in memory and is left alone.
  const std::filesystem::path folder = TRY(app.app_data_dir());
  app.manage<AppDataStore>(std::shared_ptr<AppDataStore>(load_app_data(folder)));
  // A missing or damaged "window-state.json" restores nothing and is no error.
  TRY(load_window_state(app));
  // The tray menu and icon with their handler; its failure fails set-up.
  TRY(build_tray(app));
  // The start registration of the global shortcut; never fails set-up.
  register_shortcut_at_start(app);
  // Restores the saved browser windows into the monitors' work areas; only a
  // window that cannot be built is skipped, every other failure fails set-up.
  TRY(restore_browser_windows(app));
  return ok();
}

}  // namespace wispane
