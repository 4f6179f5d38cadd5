/*
 * Builds the desktop services on the main thread and registers each with the app under its
 * interface type: autostart as an XDG entry, global shortcuts, the tray and the shell opener.
 */
#include "platform/desktop_facilities.h"

#include <memory>

#include "base/check.h"
#include "platform/autostart.h"
#include "platform/global_shortcut.h"
#include "platform/gtk/autostart_xdg.h"
#include "platform/gtk/global_shortcut_keybinder.h"
#include "platform/gtk/shell_open_gio.h"
#include "platform/gtk/tray_appindicator.h"
#include "platform/shell_open.h"
#include "platform/tray.h"

namespace wispane {

void register_desktop_facilities(App& app) {
  WISPANE_CHECK(app.is_main_thread(), "the desktop facilities are made on the main thread");
  const AppConfig& config = app.config();
  // An empty executable makes the entry launch the program running when enable is called.
  app.manage<Autostart>(std::make_shared<XdgAutostart>(
      AutostartOptions{.identifier = config.identifier, .name = config.product_name, .executable = {}}));

  app.manage<GlobalShortcuts>(std::shared_ptr<GlobalShortcuts>(create_global_shortcuts()));

  app.manage<Tray>(std::make_shared<AppIndicatorTray>());
  app.manage<ShellOpener>(std::make_shared<GioShellOpener>());
}

}  // namespace wispane
