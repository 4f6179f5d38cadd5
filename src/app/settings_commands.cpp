/*
 * Implements the settings command bodies. Each setter hands a one-member change to save_app_data
 * through change_settings and answers the settings serialized after that change. The
 * start-at-login commands go through the Autostart facility. The site-data and settings-window
 * commands answer null on success.
 */
#include "app/settings_commands.h"

#include "browser/webview_ops.h"
#include "platform/app.h"
#include "platform/autostart.h"
#include "storage/codec.h"
#include "storage/store.h"

namespace wispane {
namespace {

// One member set by `set`, the whole settings answered.
template <typename Set>
Result<json::Value> change_settings(AppDataStore& store, Set&& set) {
  // The lambda edits the snapshot that save_app_data works on, and what it returns becomes this
  // function's answer.
  return save_app_data(store, [&](AppDataSnapshot& s) -> Result<json::Value> {
    set(s.settings);
    return serialize_app_settings(s.settings);
  });
}

}  // namespace

Result<json::Value> set_search_engine(AppDataStore& store, SearchEngine engine) {
  return change_settings(store, [&](AppSettings& s) { s.search_engine = engine; });
}

Result<json::Value> set_theme_preference(AppDataStore& store, ThemePreference preference) {
  return change_settings(store, [&](AppSettings& s) { s.theme_preference = preference; });
}

Result<json::Value> set_keep_running_after_last_window(AppDataStore& store, bool keep_running) {
  return change_settings(store, [&](AppSettings& s) { s.keep_running_after_last_window = keep_running; });
}

Result<json::Value> get_autostart_enabled(Autostart& autostart) {
  return json::Value(TRY(autostart.is_enabled()));
}

Result<json::Value> set_autostart_enabled(Autostart& autostart, bool enabled) {
  // TRY stops at a failed enable or disable, so that error is answered and the state is not read
  // back.
  TRY(enabled ? autostart.enable() : autostart.disable());
  return get_autostart_enabled(autostart);
}

Status show_settings_window(App& app) {
  auto window = app.window("settings");
  if (!window) return Error{"设置窗口不可用"};
  TRY(window->show());
  TRY(window->unminimize());
  return window->set_focus();
}

Result<json::Value> clear_site_data_command(App& app) {
  TRY(clear_site_data(app));
  return json::Value(nullptr);
}

Result<json::Value> show_settings_window_command(App& app) {
  TRY(show_settings_window(app));
  return json::Value(nullptr);
}

}  // namespace wispane
