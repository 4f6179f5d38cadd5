#include "app/setup.h"

#include "window/placement.h"
#include "window/restore.h"

namespace wispane {

namespace {

Status load_app_data_step(App& app) {
  auto folder = TRY(app.app_data_dir());
  (void)folder;  // TODO(storage): load_app_data and register the AppDataStore.
  return ok();
}

Status load_window_state_step(App& app) {
  auto folder = TRY(app.app_data_dir());
  (void)folder;  // TODO(winstate): load_window_state registers the WindowStateStore.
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
  TRY(load_window_state_step(app));
  TRY(build_tray_step(app));
  register_shortcut_step(app);
  TRY(restore_windows_step(app));
  return ok();
}

std::vector<PhysicalRect> collect_monitor_work_areas(const std::vector<Monitor>& monitors) {
  return work_areas_of(monitors);
}

}  // namespace wispane
