#pragma once

// The tray on Linux: an AppIndicator (StatusNotifierItem, with the XEmbed tray
// as the library's fallback) with a GtkMenu. Main thread only, after GTK is
// initialised.

#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "platform/tray.h"

namespace wispane {

class AppIndicatorTray final : public Tray {
 public:
  // `icon_folder` receives the icon file when the icon comes as pixels (the
  // indicator host, another process, reads it from there); empty means
  // $XDG_RUNTIME_DIR/<tray id> (GLib falls back to the cache folder).
  explicit AppIndicatorTray(std::filesystem::path icon_folder = {});
  ~AppIndicatorTray() override;

  AppIndicatorTray(const AppIndicatorTray&) = delete;
  AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

  Status build(TrayDescription description, TrayMenuHandler handler) override;

  // The built indicator and its menu (null before a build), for tests that
  // look at what the desktop would show.
  AppIndicator* indicator() const { return m_indicator; }
  GtkMenu* menu() const { return m_menu; }
  // The key under which each menu item carries its id (g_object_get_data).
  static constexpr const char* kItemIdKey = "wispane-tray-item-id";

  struct HandlerBox;

 private:
  std::thread::id m_thread;
  std::filesystem::path m_icon_folder;
  AppIndicator* m_indicator = nullptr;
  GtkMenu* m_menu = nullptr;
  std::unique_ptr<HandlerBox> m_handler;
};

}  // namespace wispane
