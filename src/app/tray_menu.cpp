/*
 * Builds the tray icon and menu and routes menu clicks to the program's actions. build_tray hands
 * tray_description's entries to the Tray state, with a handler that forwards each clicked id to
 * on_menu_event. A click quits, spawns a new-window task on the runtime, or shows or hides all
 * browser windows or the settings window. Failures of the show, hide and settings items are
 * written as TRAY_MENU_ERROR lines. A quit first marks the program as quitting and releases the
 * global shortcuts before exiting.
 */
#include "app/tray_menu.h"

#include <optional>
#include <string>
#include <utility>

#include "app/exit_rules.h"
#include "app/settings_commands.h"
#include "base/diag.h"
#include "base/runtime/runtime.h"
#include "browser/auto_hide.h"
#include "browser/factory.h"
#include "browser/placement.h"
#include "platform/app.h"
#include "platform/global_shortcut.h"

namespace wispane {

void quit_from_tray(App& app) {
  // Set before anything else, so that the windows closed by the exit keep
  // their saved records.
  app.state<VisibilityController>().quitting.exchange(true);
  // A failure to release the shortcuts is only written down; the exit goes on regardless.
  if (Status released = app.state<GlobalShortcuts>().unregister_all(); !released) {
    diag("TRAY_QUIT_SHORTCUT_ERROR", released.error());
  }
  exit_app(app);
}

namespace {

void report_menu_failure(std::string_view item_id, const Status& status) {
  if (!status) diag_fields("TRAY_MENU_ERROR", {{"id", item_id}, {"error", status.error()}});
}

}  // namespace

TrayDescription tray_description(const AppConfig& config) {
  TrayDescription description;
  description.id = std::string(kTrayIconId);
  description.title = config.product_name;
  // An empty default window icon leaves the tray icon unset.
  if (!is_empty_icon(config.default_window_icon)) description.icon = config.default_window_icon;
  description.menu = {
      TrayMenuEntry::item(std::string(kTrayNewWindowId), "新建悬浮窗口"),
      TrayMenuEntry::item(std::string(kTrayShowAllId), "显示全部窗口"),
      TrayMenuEntry::item(std::string(kTrayHideAllId), "隐藏全部窗口"),
      TrayMenuEntry::separator(),
      TrayMenuEntry::item(std::string(kTraySettingsId), "设置"),
      TrayMenuEntry::separator(),
      TrayMenuEntry::item(std::string(kTrayQuitId), "退出"),
  };
  return description;
}

Status build_tray(App& app) {
  // The tray lives as long as the application, so the handler may hold it.
  return app.state<Tray>().build(tray_description(app.config()),
                                 [&app](const std::string& item_id) { on_menu_event(app, item_id); });
}

// An id that matches none of these branches does nothing.
void on_menu_event(App& app, std::string_view item_id) {
  if (item_id == kTrayQuitId) {
    quit_from_tray(app);
  } else if (item_id == kTrayNewWindowId) {
    // Nobody waits for it: the factory shows and records the window itself.
    app.state<Runtime>().spawn(Task([&app] { tray_new_window_task(app); }));
  } else if (item_id == kTrayShowAllId) {
    report_menu_failure(item_id, show_all_browser_windows(app));
  } else if (item_id == kTrayHideAllId) {
    report_menu_failure(item_id, hide_all_browser_windows(app));
  } else if (item_id == kTraySettingsId) {
    report_menu_failure(item_id, show_settings_window(app));
  }
}

// Runs as a spawned task with no caller waiting, so a failure is only written as a
// TRAY_NEW_WINDOW_ERROR line.
void tray_new_window_task(App& app) {
  auto opened = open_browser_window(app, std::nullopt);
  if (!opened) diag("TRAY_NEW_WINDOW_ERROR", opened.error());
}

}  // namespace wispane
