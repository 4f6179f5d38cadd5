#pragma once

// The bodies of the settings, start-at-login and site-data commands. The
// dispatcher decodes the arguments and runs the caller check first; each body
// answers the command's JSON reply or its error text.

#include "base/json/read.h"
#include "base/result.h"
#include "storage/model.h"

namespace wispane {

class App;
class Autostart;
struct AppDataStore;

// The three setters write "app-data.json" even when the value is unchanged and
// answer the whole settings after the change.
Result<json::Value> set_search_engine(AppDataStore& store, SearchEngine engine);
Result<json::Value> set_theme_preference(AppDataStore& store, ThemePreference preference);
Result<json::Value> set_keep_running_after_last_window(AppDataStore& store, bool keep_running);

// Whether start at login is on, as the facility reports it.
Result<json::Value> get_autostart_enabled(Autostart& autostart);
// Switches start at login and answers the state read back afterwards (not the
// argument), so a system that ignored the switch shows as it is.
Result<json::Value> set_autostart_enabled(Autostart& autostart, bool enabled);

// Clears all website data of the profile; null.
Result<json::Value> clear_site_data_command(App& app);

// Shows, un-minimises and focuses the window "settings" ("设置窗口不可用" when
// it does not exist); the first failure ends it with the framework's text.
// Shared by the tray's settings item and the launcher's command.
Status show_settings_window(App& app);
// The launcher's command: show_settings_window, answering null.
Result<json::Value> show_settings_window_command(App& app);

}  // namespace wispane
