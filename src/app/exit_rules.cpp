#include "app/exit_rules.h"

#include <chrono>

#include "base/diag.h"
#include "browser/auto_hide.h"
#include "browser/history_recording.h"
#include "browser/window_state.h"
#include "platform/global_shortcut.h"
#include "storage/store.h"

namespace wispane {

namespace {
constexpr std::chrono::milliseconds kExitWriteWait{3000};
}  // namespace

void on_run_event(App& app, RunEvent& event) {
  if (event.kind != RunEventKind::ExitRequested) return;
  auto& visibility = app.state<VisibilityController>();
  if (!event.exit_code && !visibility.quitting.load()) {
    event.prevent_exit();
    return;
  }
  visibility.quitting.exchange(true);
  if (auto unregistered = app.state<GlobalShortcuts>().unregister_all(); !unregistered) {
    diag("GLOBAL_SHORTCUT_UNREGISTER_ERROR", unregistered.error());
  }
  auto& store = app.state<WindowStateStore>();
  store.mark_exiting();
  if (auto saved = save_window_state(store); !saved) diag("WINDOW_STATE_EXIT_ERROR", saved.error());
  // The app-data changes still in the write queue (a history entry of a page
  // that just loaded, a title held for its write window) reach the disk before
  // the loop ends. The wait is bounded: a queued change that needs the main
  // thread cannot run while it waits here.
  flush_all_held_history(app);
  if (auto* app_data = app.try_state<AppDataStore>()) (void)app_data->writes.wait_idle(kExitWriteWait);
}

void on_window_event(App&, Window& window, WindowEvent& event) {
  if (event.kind != WindowEventKind::CloseRequested) return;
  if (window.label() != "main" && window.label() != "settings") return;
  event.prevent_close();
  // A failed hide leaves the window open; the close stays prevented either way.
  (void)window.hide();
}

void exit_app(App& app) {
  if (!app.exit(0)) app.exit_now(0);
}

}  // namespace wispane
