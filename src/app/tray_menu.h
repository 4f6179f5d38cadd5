#pragma once

// The tray icon with its menu, and what each menu item does. The program keeps
// running in the tray after its windows close; the quit item is the one way out
// from here.

#include <string_view>

#include "base/result.h"
#include "platform/app_config.h"
#include "platform/tray.h"

namespace wispane {

class App;

// Menu item ids, as the menu handler receives them.
inline constexpr std::string_view kTrayNewWindowId = "new-window";
inline constexpr std::string_view kTrayShowAllId = "show-all";
inline constexpr std::string_view kTrayHideAllId = "hide-all";
inline constexpr std::string_view kTraySettingsId = "settings";
inline constexpr std::string_view kTrayQuitId = "quit";

inline constexpr std::string_view kTrayIconId = "wispane";

// The icon and its menu: new window, show all, hide all, a separator, settings,
// a separator, quit; the tooltip is the product name and the image the
// configuration's default window icon (none when it has none).
TrayDescription tray_description(const AppConfig& config);

// Builds the tray once with on_menu_event as its handler; the facility's error
// text fails set-up.
Status build_tray(App& app);

// One click on a menu item, by its id; other ids are ignored. Failures of
// show-all, hide-all and settings are written as "TRAY_MENU_ERROR id={} error={}".
void on_menu_event(App& app, std::string_view item_id);

// The quit item, also what a quit signal of the system does: the windows
// closed by the exit keep their records, the global shortcuts are released
// (a failure is written as "TRAY_QUIT_SHORTCUT_ERROR {}") and the program
// exits with code 0.
void quit_from_tray(App& app);

// The new-window item's task (a worker): opens a browser window on the default
// address and waits for it; a failure is written as "TRAY_NEW_WINDOW_ERROR {}".
void tray_new_window_task(App& app);

}  // namespace wispane
