#include "app/setup.h"

#include <filesystem>
#include <memory>

#include "storage/load.h"
#include "window/placement.h"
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
// Hook point: the tray build lands with the tray handlers.
Status build_tray_step(App&) { return ok(); }

// The start registration of the global shortcut; never fails set-up.
// Hook point: lands with the shortcut handler.
void register_shortcut_step(App&) {}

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

std::vector<PhysicalRect> collect_monitor_work_areas(const std::vector<Monitor>& monitors) {
  return work_areas_of(monitors);
}

}  // namespace wispane
