#include "platform/gtk/tray_appindicator.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include "base/check.h"
#include "base/files.h"
#include "platform/gtk/glib_util.h"

namespace wispane {

struct AppIndicatorTray::HandlerBox {
  TrayMenuHandler handler;
};

namespace {

// Writes the pixels as a PNG file the indicator host can load by path.
Result<std::string> write_icon_file(const std::filesystem::path& folder, const WindowIcon& image) {
  // The pixbuf only borrows the pixels for the time of the encoding.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(image.width), static_cast<int>(image.height),
                                               static_cast<int>(image.width * 4), nullptr, nullptr);
  if (pixbuf == nullptr) return Error{"托盘图标数据无效"};
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) return Error{"托盘图标编码失败：" + gtk::take_glib_error_text(error)};
  std::string png(buffer, size);
  g_free(buffer);
  std::filesystem::path path = folder / "tray-icon.png";
  if (auto written = write_file_atomic_durable(path, png); !written) {
    return Error{"托盘图标写入失败：" + written.error()};
  }
  return path.string();
}

Result<std::string> icon_path_for(const TrayIconSource& icon, const std::filesystem::path& folder) {
  if (const auto* image = std::get_if<WindowIcon>(&icon); image && !is_empty_icon(*image)) {
    return write_icon_file(folder, *image);
  }
  if (const auto* path = std::get_if<std::string>(&icon)) {
    struct stat st {};
    // The host loads the file itself and shows nothing when it cannot.
    if (path->empty() || path->front() != '/' || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return Error{"托盘图标文件不可用：" + *path};
    }
    return *path;
  }
  return std::string();
}

void on_item_activate(GtkMenuItem* item, gpointer data) {
  auto* box = static_cast<AppIndicatorTray::HandlerBox*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), AppIndicatorTray::kItemIdKey));
  if (box->handler && id) box->handler(id);
}

}  // namespace

AppIndicatorTray::AppIndicatorTray(std::filesystem::path icon_folder)
    : m_thread(std::this_thread::get_id()), m_icon_folder(std::move(icon_folder)) {}

AppIndicatorTray::~AppIndicatorTray() {
  if (m_menu) {
    // The menu's items may outlive us (the exported menu holds references), so
    // they must stop calling into the handler that goes away with us.
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_menu));
    for (GList* l = children; l; l = l->next) g_signal_handlers_disconnect_by_data(l->data, m_handler.get());
    g_list_free(children);
  }
  if (m_indicator) g_object_unref(m_indicator);
  if (m_menu) g_object_unref(m_menu);
}

Status AppIndicatorTray::build(TrayDescription description, TrayMenuHandler handler) {
  WISPANE_CHECK(std::this_thread::get_id() == m_thread, "AppIndicatorTray is used on the thread that created it");
  if (m_indicator) return Error{std::string(kTrayAlreadyBuiltText)};
  TRY(validate_tray_description(description));
  if (gdk_display_get_default() == nullptr) return Error{"托盘需要图形显示"};

  auto box = std::make_unique<HandlerBox>(HandlerBox{std::move(handler)});
  // Held by us (sunk), so a failure below can drop it without it ever showing.
  GtkMenu* menu = GTK_MENU(gtk_menu_new());
  g_object_ref_sink(menu);
  for (const auto& entry : description.menu) {
    GtkWidget* widget = nullptr;
    if (entry.kind == TrayMenuEntry::Kind::Separator) {
      widget = gtk_separator_menu_item_new();
    } else {
      widget = gtk_menu_item_new_with_label(entry.text.c_str());
      g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), box.get());
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }

  std::filesystem::path folder = m_icon_folder;
  if (folder.empty()) folder = std::filesystem::path(g_get_user_runtime_dir()) / description.id;
  auto icon = icon_path_for(description.icon, folder);
  if (!icon) {
    g_object_unref(menu);
    return Error{icon.error()};
  }

  AppIndicator* indicator =
      app_indicator_new(description.id.c_str(), icon->c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (indicator == nullptr) {
    g_object_unref(menu);
    return Error{"托盘图标创建失败"};
  }
  // AppIndicator has no tooltip of its own; hosts show the title in its place.
  app_indicator_set_title(indicator, description.title.c_str());
  if (!icon->empty()) app_indicator_set_icon_full(indicator, icon->c_str(), description.title.c_str());
  // The host opens this menu on a left click as well as a right one; the icon
  // itself has no click action.
  app_indicator_set_menu(indicator, menu);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);

  m_handler = std::move(box);
  m_menu = menu;
  m_indicator = indicator;
  return ok();
}

}  // namespace wispane
