#include "app/setup.h"

#include <filesystem>
#include <memory>

#include "app/shortcut.h"
#include "app/tray_menu.h"
#include "storage/load.h"
#include "window/restore.h"

namespace wispane {

namespace {

// Loading never fails: a missing file is seeded and written, a damaged one
// gives defaults in memory and is left alone.
Status load_app_data_step(App& app) {
  const std::filesystem::path folder = TRY(app.app_data_dir());
  app.manage<AppDataStore>(std::shared_ptr<AppDataStore>(load_app_data(folder)));
  return ok();
}

// The tray menu and icon with their handler; its failure fails set-up.
Status build_tray_step(App& app) { return build_tray(app); }

// The start registration of the global shortcut; never fails set-up.
void register_shortcut_step(App& app) { register_shortcut_at_start(app); }

// Restores the saved browser windows into the monitors' work areas; only a
// window that cannot be built is skipped, every other failure fails set-up.
Status restore_windows_step(App& app) { return restore_browser_windows(app); }

}  // namespace

Status setup(App& app) {
  TRY(load_app_data_step(app));
  // A missing or damaged "window-state.json" restores nothing and is no error.
  TRY(load_window_state(app));
  TRY(build_tray_step(app));
  register_shortcut_step(app);
  TRY(restore_windows_step(app));
  return ok();
}

}  // namespace wispane
