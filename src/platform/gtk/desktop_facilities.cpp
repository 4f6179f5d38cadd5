#include "platform/desktop_facilities.h"

#include <memory>
#include <string>

#include "platform/autostart.h"
#include "platform/global_shortcut.h"
#include "platform/gtk/autostart_xdg.h"
#include "platform/gtk/global_shortcut_keybinder.h"
#include "platform/gtk/shell_open_gio.h"
#include "platform/gtk/tray_appindicator.h"
#include "platform/shell_open.h"
#include "platform/tray.h"

namespace wispane {

namespace {

// Stands in for the key grab when the display cannot give one.
class UnavailableShortcuts final : public GlobalShortcuts {
 public:
  explicit UnavailableShortcuts(std::string error) : m_error(std::move(error)) {}
  Status register_shortcut(std::string_view, ShortcutHandler) override { return Error{m_error}; }
  Status unregister_shortcut(std::string_view) override { return Error{m_error}; }
  // Nothing was ever registered, so there is nothing to release.
  Status unregister_all() override { return ok(); }

 private:
  std::string m_error;
};

}  // namespace

void register_desktop_facilities(App& app) {
  const AppConfig& config = app.config();
  app.manage<Autostart>(std::make_shared<XdgAutostart>(
      AutostartOptions{.identifier = config.identifier, .name = config.product_name, .executable = {}}));

  std::shared_ptr<GlobalShortcuts> shortcuts;
  if (auto keybinder = KeybinderShortcuts::create()) {
    shortcuts = std::shared_ptr<GlobalShortcuts>(std::move(keybinder).value());
  } else {
    shortcuts = std::make_shared<UnavailableShortcuts>(keybinder.error());
  }
  app.manage<GlobalShortcuts>(std::move(shortcuts));

  app.manage<Tray>(std::make_shared<AppIndicatorTray>());
  app.manage<ShellOpener>(std::make_shared<GioShellOpener>());
}

}  // namespace wispane
