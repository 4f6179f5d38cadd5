// The AppIndicator tray on the private desktop: the menu the desktop would
// show, the icon file the indicator host reads, and a click on an item.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "desktop_helpers.h"
#include "platform/gtk/tray_appindicator.h"

namespace wispane::testing {
namespace {

namespace fs = std::filesystem;

// Seven entries, two of them separators, so both expected label lists below read five labels with
// "---" at positions 3 and 5; "quit" is the only id the click test relies on.
TrayDescription program_tray(TrayIconSource icon) {
  return TrayDescription{"wispane",
                         "Wispane",
                         std::move(icon),
                         {TrayMenuEntry::item("new-window", "新建悬浮窗口"), TrayMenuEntry::item("show-all", "显示全部窗口"),
                          TrayMenuEntry::item("hide-all", "隐藏全部窗口"), TrayMenuEntry::separator(),
                          TrayMenuEntry::item("settings", "设置"), TrayMenuEntry::separator(),
                          TrayMenuEntry::item("quit", "退出")}};
}

// Every pixel holds the same four RGBA bytes, so reading back the first pixel of the written PNG
// is enough to tell whether the colour survived.
WindowIcon test_icon() {
  // 32 * 32 * 4 = 4096 bytes, four per pixel, all zero until the loop fills them.
  WindowIcon image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  // Steps four bytes at a time so i always lands on a pixel's red byte; i + 3 is its alpha, set
  // fully opaque.
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = 0x20;
    image.rgba[i + 1] = 0x80;
    image.rgba[i + 2] = 0xe0;
    image.rgba[i + 3] = 0xff;
  }
  return image;
}

// Calls a method on `dest` over a connection of its own, as the panel that
// shows the indicator would; turns the main loop meanwhile, because the
// indicator answers from it. Null when the call fails.
GVariant* call_as_host(const char* dest, const char* path, const char* interface, const char* method,
                       GVariant* parameters) {
  // Opens a new connection from the session address instead of the shared one; the
  // MESSAGE_BUS_CONNECTION flag makes it register with the bus and get a unique name of its own.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GDBusConnection* host = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  // A host that cannot connect gives the same null as a failed call.
  if (host == nullptr) return nullptr;
  // The callback fills this through the user data pointer; value stays null when the call finishes
  // with an error, since call_finish returns null then.
  struct Reply {
    bool done = false;
    GVariant* value = nullptr;
  } reply;
  // The call's GError is dropped, so callers see a failure only as a null reply.
  g_dbus_connection_call(
      host, dest, path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        r->done = true;
      },
      &reply);
  // The reply is only dispatched while the default main context turns; the indicator in this same
  // process also answers from it.
  spin_until([&] { return reply.done; });
  // The returned GVariant belongs to the caller, who must unref it.
  g_object_unref(host);
  return reply.value;
}

// The object path ends with "wispane", the id given in program_tray; a missing object or failed
// call gives "<no answer>", which the bus test polls for.
std::string item_property(const char* dest, const char* name) {
  GVariant* reply = call_as_host(dest, "/org/ayatana/NotificationItem/wispane", "org.freedesktop.DBus.Properties",
                                 "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  if (reply == nullptr) return "<no answer>";
  // Get answers a tuple holding one variant; "(v)" unpacks a new reference, unreffed below.
  GVariant* boxed = nullptr;
  g_variant_get(reply, "(v)", &boxed);
  // Menu is an object path while Id, Title and IconName are strings, so both types are read as
  // text; anything else shows up in the failure message.
  std::string value = g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(boxed, G_VARIANT_TYPE_OBJECT_PATH)
                          ? g_variant_get_string(boxed, nullptr)
                          : "<not a string>";
  g_variant_unref(boxed);
  g_variant_unref(reply);
  return value;
}

class AppIndicatorTrayTest : public ::testing::Test {
 protected:
  // init_gtk_once keeps the first attempt's result, so without a display every test here fails the
  // same way.
  void SetUp() override { ASSERT_TRUE(init_gtk_once()) << "no X display"; }
};

TEST_F(AppIndicatorTrayTest, BuildsTheMenuAndWritesTheIconWhereTheHostReadsIt) {
  AppIndicatorTray tray;
  ASSERT_TRUE(tray.build(program_tray(test_icon()), nullptr).has_value());

  AppIndicator* indicator = tray.indicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_STREQ(app_indicator_get_id(indicator), "wispane");
  EXPECT_STREQ(app_indicator_get_title(indicator), "Wispane");
  EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);

  // The icon: a PNG in the user's runtime folder holding our pixels.
  fs::path icon = app_indicator_get_icon(indicator);
  // With no folder given to the constructor, the icon is written under XDG_RUNTIME_DIR/wispane.
  EXPECT_EQ(icon, fs::path(std::getenv("XDG_RUNTIME_DIR")) / "wispane/tray-icon.png");
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(icon.c_str(), nullptr);
  ASSERT_NE(pixbuf, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 32);
  // px[0..3] is the top-left pixel and must match test_icon's bytes.
  const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{0x20, 0x80, 0xe0, 0xff}));
  g_object_unref(pixbuf);

  // The menu the indicator exports, in order.
  ASSERT_EQ(app_indicator_get_menu(indicator), tray.menu());
  // The list is new and in child order; g_list_free releases only the list, not the widgets.
  GList* children = gtk_container_get_children(GTK_CONTAINER(tray.menu()));
  std::vector<std::string> shown;
  for (GList* l = children; l; l = l->next) {
    GtkWidget* widget = GTK_WIDGET(l->data);
    // Separators skip the sensitivity check; every labelled item must be enabled.
    if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
      shown.emplace_back("---");
      continue;
    }
    shown.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(widget)));
    EXPECT_TRUE(gtk_widget_get_sensitive(widget));
  }
  g_list_free(children);
  EXPECT_EQ(shown, (std::vector<std::string>{"新建悬浮窗口", "显示全部窗口", "隐藏全部窗口", "---", "设置", "---", "退出"}));

  // A second build on a built tray is refused, even with a different icon.
  EXPECT_EQ(tray.build(program_tray({}), nullptr).error(), kTrayAlreadyBuiltText);
}

TEST_F(AppIndicatorTrayTest, PanelSeesTheIndicatorOnTheBusAndItsClickReachesTheHandler) {
  AppIndicatorTray tray;
  std::vector<std::string> clicked;
  ASSERT_TRUE(tray.build(program_tray(test_icon()), [&](const std::string& id) { clicked.push_back(id); }).has_value());
  // Host calls are addressed to this process's unique name on the shared session connection, where
  // the indicator's objects are looked for.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  const std::string us = g_dbus_connection_get_unique_name(bus);

  // The indicator exports itself once its own bus connection is up.
  ASSERT_TRUE(spin_until([&] { return item_property(us.c_str(), "Id") != "<no answer>"; }));
  // What a StatusNotifierItem host reads.
  EXPECT_EQ(item_property(us.c_str(), "Id"), "wispane");
  EXPECT_EQ(item_property(us.c_str(), "Title"), "Wispane");
  // IconName carries the path of the written PNG, not a themed icon name.
  EXPECT_EQ(item_property(us.c_str(), "IconName"), app_indicator_get_icon(tray.indicator()));
  const std::string menu_path = item_property(us.c_str(), "Menu");

  // The exported menu: labels in order, separators as such.
  GVariant* layout = call_as_host(us.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                                  g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  // The request asked for parent 0 (the root), depth -1 for the whole tree and an empty property
  // list, which dbusmenu reads as all properties.
  ASSERT_NE(layout, nullptr);
  // The reply is (u(ia{sv}av)): child 1 is the root layout, and the root's child 2 is its array of
  // children, each boxed in a variant.
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<std::string> shown;
  gint32 quit_id = -1;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* child = g_variant_get_variant(g_variant_get_child_value(children, i));
    gint32 id = 0;
    GVariant* props = nullptr;
    // Passing null for av skips each item's own children.
    g_variant_get(child, "(i@a{sv}av)", &id, &props, nullptr);
    const gchar* label = nullptr;
    const gchar* type = nullptr;
    // Separators are told apart by their "type" property, items by "label"; an entry with neither
    // is left out of shown.
    if (g_variant_lookup(props, "type", "&s", &type) && std::string(type) == "separator") {
      shown.emplace_back("---");
    } else if (g_variant_lookup(props, "label", "&s", &label)) {
      shown.emplace_back(label);
      // The numeric id the click must send back is read from the layout rather than assumed.
      if (shown.back() == "退出") quit_id = id;
    }
    g_variant_unref(props);
    g_variant_unref(child);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);
  EXPECT_EQ(shown, (std::vector<std::string>{"新建悬浮窗口", "显示全部窗口", "隐藏全部窗口", "---", "设置", "---", "退出"}));

  // The panel's click on "退出".
  ASSERT_NE(quit_id, -1);
  // Event arguments: item id, event name "clicked", int32 0 as data, timestamp 0.
  GVariant* done = call_as_host(us.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
                                g_variant_new("(isvu)", quit_id, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_NE(done, nullptr);
  g_variant_unref(done);
  // The handler receives the entry's string id "quit", not its label or its numeric dbusmenu id.
  ASSERT_TRUE(spin_until([&] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, std::vector<std::string>{"quit"});
  g_object_unref(bus);
}

TEST_F(AppIndicatorTrayTest, IconGivenByPathIsUsedAsItIs) {
  fs::path folder = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "given";
  // A folder given to the constructor replaces the runtime default as the place tray-icon.png is
  // written.
  AppIndicatorTray writer(folder);
  ASSERT_TRUE(writer.build(program_tray(test_icon()), nullptr).has_value());
  std::string written = app_indicator_get_icon(writer.indicator());
  EXPECT_EQ(fs::path(written), folder / "tray-icon.png");

  AppIndicatorTray tray;
  // A string icon source is taken as a path and reported back unchanged, with nothing written.
  ASSERT_TRUE(tray.build(program_tray(written), nullptr).has_value());
  EXPECT_EQ(std::string(app_indicator_get_icon(tray.indicator())), written);
}

TEST_F(AppIndicatorTrayTest, FailedBuildShowsNothingAndCanBeRetried) {
  AppIndicatorTray tray;
  // A missing file fails the build, with its path in the message.
  auto missing = tray.build(program_tray(std::string("/nonexistent/icon.png")), nullptr);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "托盘图标文件不可用：/nonexistent/icon.png");
  // After a failed build indicator() stays null: nothing was shown, and the tray can be built
  // again.
  EXPECT_EQ(tray.indicator(), nullptr);

  auto bad = program_tray({});
  // An eighth entry reusing the id "quit"; the label differs, but ids must be unique.
  bad.menu.push_back(TrayMenuEntry::item("quit", "再退出"));
  EXPECT_EQ(tray.build(bad, nullptr).error(), "托盘菜单项 ID 重复：quit");
  EXPECT_EQ(tray.indicator(), nullptr);

  // The configuration's icon when it has none: no image, and no failure.
  ASSERT_TRUE(tray.build(program_tray(WindowIcon{}), nullptr).has_value());
  // An empty icon name rather than a path, so the indicator shows no image.
  EXPECT_STREQ(app_indicator_get_icon(tray.indicator()), "");
}

}  // namespace
}  // namespace wispane::testing
