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

TrayDescription program_tray(TrayIconSource icon) {
  return TrayDescription{"wispane",
                         "Wispane",
                         std::move(icon),
                         {TrayMenuEntry::item("new-window", "新建悬浮窗口"), TrayMenuEntry::item("show-all", "显示全部窗口"),
                          TrayMenuEntry::item("hide-all", "隐藏全部窗口"), TrayMenuEntry::separator(),
                          TrayMenuEntry::item("settings", "设置"), TrayMenuEntry::separator(),
                          TrayMenuEntry::item("quit", "退出")}};
}

RgbaImage test_icon() {
  RgbaImage image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = 0x20;
    image.pixels[i + 1] = 0x80;
    image.pixels[i + 2] = 0xe0;
    image.pixels[i + 3] = 0xff;
  }
  return image;
}

class AppIndicatorTrayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(init_gtk_once()) << "no X display"; }
};

TEST_F(AppIndicatorTrayTest, BuildsTheMenuAndIconAndRoutesAClickToTheHandler) {
  AppIndicatorTray tray;
  std::vector<std::string> clicked;
  ASSERT_TRUE(tray.build(program_tray(test_icon()), [&](const std::string& id) { clicked.push_back(id); }).has_value());

  AppIndicator* indicator = tray.indicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_STREQ(app_indicator_get_id(indicator), "wispane");
  EXPECT_STREQ(app_indicator_get_title(indicator), "Wispane");
  EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);

  // The icon: a PNG in the user's runtime folder holding our pixels.
  fs::path icon = app_indicator_get_icon(indicator);
  EXPECT_EQ(icon, fs::path(std::getenv("XDG_RUNTIME_DIR")) / "wispane/tray-icon.png");
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(icon.c_str(), nullptr);
  ASSERT_NE(pixbuf, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 32);
  const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{0x20, 0x80, 0xe0, 0xff}));
  g_object_unref(pixbuf);

  // The menu the indicator exports, in order.
  ASSERT_EQ(app_indicator_get_menu(indicator), tray.menu());
  GList* children = gtk_container_get_children(GTK_CONTAINER(tray.menu()));
  std::vector<std::string> shown;
  GtkMenuItem* settings = nullptr;
  for (GList* l = children; l; l = l->next) {
    GtkWidget* widget = GTK_WIDGET(l->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
      shown.emplace_back("---");
      continue;
    }
    shown.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(widget)));
    EXPECT_TRUE(gtk_widget_get_sensitive(widget));
    if (shown.back() == "设置") settings = GTK_MENU_ITEM(widget);
  }
  g_list_free(children);
  EXPECT_EQ(shown, (std::vector<std::string>{"新建悬浮窗口", "显示全部窗口", "隐藏全部窗口", "---", "设置", "---", "退出"}));

  ASSERT_NE(settings, nullptr);
  gtk_menu_item_activate(settings);
  EXPECT_EQ(clicked, std::vector<std::string>{"settings"});

  EXPECT_EQ(tray.build(program_tray({}), nullptr).error(), k_tray_already_built_error);
}

TEST_F(AppIndicatorTrayTest, IconGivenByPathIsUsedAsItIs) {
  fs::path folder = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "given";
  AppIndicatorTray writer(folder);
  ASSERT_TRUE(writer.build(program_tray(test_icon()), nullptr).has_value());
  std::string written = app_indicator_get_icon(writer.indicator());
  EXPECT_EQ(fs::path(written), folder / "tray-icon.png");

  AppIndicatorTray tray;
  ASSERT_TRUE(tray.build(program_tray(written), nullptr).has_value());
  EXPECT_EQ(std::string(app_indicator_get_icon(tray.indicator())), written);
}

TEST_F(AppIndicatorTrayTest, FailedBuildShowsNothingAndCanBeRetried) {
  AppIndicatorTray tray;
  auto missing = tray.build(program_tray(std::string("/nonexistent/icon.png")), nullptr);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "托盘图标文件不可用：/nonexistent/icon.png");
  EXPECT_EQ(tray.indicator(), nullptr);

  auto bad = program_tray({});
  bad.menu.push_back(TrayMenuEntry::item("quit", "再退出"));
  EXPECT_EQ(tray.build(bad, nullptr).error(), "托盘菜单项 ID 重复：quit");
  EXPECT_EQ(tray.indicator(), nullptr);

  EXPECT_TRUE(tray.build(program_tray({}), nullptr).has_value());
}

}  // namespace
}  // namespace wispane::testing
