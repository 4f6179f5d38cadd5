// The XDG autostart entry in the temporary config folder of the private
// desktop; GIO's desktop-entry reader checks what we write.

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "desktop_helpers.h"
#include "platform/gtk/autostart_xdg.h"

namespace wispane::testing {
namespace {

namespace fs = std::filesystem;

fs::path config_home() { return fs::path(std::getenv("XDG_CONFIG_HOME")); }
fs::path entry_file() { return config_home() / "autostart" / "com.maruvo.wispane.desktop"; }

// Launches the entry the way a session starts it (GIO's desktop-entry
// reader and launcher); answers what the launched program recorded: its own
// path and its argument count.
std::string launch_entry(const fs::path& entry, const fs::path& record) {
  fs::remove(record);
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  if (info == nullptr) return "<entry not loadable>";
  GError* error = nullptr;
  bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
  g_object_unref(info);
  if (!launched) {
    std::string message = error->message;
    g_error_free(error);
    return "<launch failed: " + message + ">";
  }
  if (!spin_until([&] { return fs::exists(record); })) return "<nothing recorded>";
  return read_file(record).value_or("<unreadable record>");
}

// A program at `path` that records "$0|$#" into $WISPANE_TEST_RECORD.
void make_recording_program(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > \"$WISPANE_TEST_RECORD.part\" && "
                         "mv \"$WISPANE_TEST_RECORD.part\" \"$WISPANE_TEST_RECORD\"\n";
  fs::permissions(path, fs::perms::owner_all);
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("XDG_CONFIG_HOME"), nullptr) << "run under tests/integration/with-desktop";
    fs::remove_all(config_home() / "autostart");
  }
};

TEST_F(XdgAutostartTest, EntryAppearsAndDisappearsAndLaunchesThisProgram) {
  XdgAutostart autostart(AutostartOptions{"com.maruvo.wispane", "Wispane", {}});
  EXPECT_FALSE(autostart.is_enabled().value());
  EXPECT_TRUE(autostart.disable().has_value()) << "disabling what is off succeeds";

  ASSERT_TRUE(autostart.enable().has_value());
  ASSERT_TRUE(fs::is_regular_file(entry_file()));
  EXPECT_TRUE(autostart.is_enabled().value());
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry_file().c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Wispane");
  gchar** argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), nullptr, &argv, nullptr));
  EXPECT_EQ(g_strv_length(argv), 1u);
  EXPECT_EQ(std::string(argv[0]), fs::read_symlink("/proc/self/exe").string());
  g_strfreev(argv);
  g_object_unref(info);
  EXPECT_TRUE(autostart.enable().has_value()) << "enabling twice succeeds";

  ASSERT_TRUE(autostart.disable().has_value());
  EXPECT_FALSE(fs::exists(entry_file()));
  EXPECT_FALSE(autostart.is_enabled().value());
}

TEST_F(XdgAutostartTest, ProgramPathsWithSpecialCharactersLaunchWithoutArguments) {
  fs::path root = fs::path(std::getenv("XDG_DATA_HOME")) / "programs";
  fs::path record = root / "record.txt";
  ::setenv("WISPANE_TEST_RECORD", record.c_str(), 1);
  for (const char* name : {"My Apps/wispane", "a\"b`c$d\\e/wispane", "tab\there/wispane",
                           "中文/wispane", "semi;colon/x=y"}) {
    fs::path program = root / name;
    make_recording_program(program);
    XdgAutostart autostart(AutostartOptions{"com.maruvo.wispane", "Wispane", program});
    ASSERT_TRUE(autostart.enable().has_value()) << program;
    EXPECT_EQ(launch_entry(entry_file(), record), program.string() + "|0");
  }
  // NOTE: a '%' is written "%%" as the Desktop Entry rules want, but GIO's
  // reader looks for the program before it undoes that, so GIO sessions skip
  // an entry whose path holds a '%'; such install paths are not tried here.
  XdgAutostart not_utf8(AutostartOptions{"com.maruvo.wispane", "Wispane", "/opt/\xff/wispane"});
  EXPECT_EQ(not_utf8.enable().error(), "程序路径不是有效的 UTF-8，无法写入开机启动项");
}

TEST_F(XdgAutostartTest, EntrySwitchedOffByTheDesktopCountsAsDisabled) {
  ASSERT_TRUE(write_file_atomic(entry_file(), "[Desktop Entry]\nType=Application\nName=Wispane\n"
                                              "Exec=/usr/bin/wispane\nHidden=true\n")
                  .has_value());
  XdgAutostart autostart(AutostartOptions{"com.maruvo.wispane", "Wispane", {}});
  EXPECT_FALSE(autostart.is_enabled().value());
  ASSERT_TRUE(autostart.enable().has_value());
  EXPECT_TRUE(autostart.is_enabled().value());
}

TEST_F(XdgAutostartTest, FallsBackToHomeConfigAndReportsWriteFailures) {
  XdgAutostart autostart(AutostartOptions{"com.maruvo.wispane", "Wispane", {}});
  std::string saved = std::getenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  auto path = autostart.entry_path();
  ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  auto relative = autostart.entry_path();
  ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, fs::path(std::getenv("HOME")) / ".config/autostart/com.maruvo.wispane.desktop");
  EXPECT_EQ(relative.value(), *path);

  // A file where the autostart folder should be: nothing can be written.
  std::ofstream(config_home() / "autostart") << "not a folder";
  auto refused = autostart.enable();
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("开机启动项写入失败：")) << refused.error();
  EXPECT_NE(refused.error().find("(os error"), std::string::npos) << refused.error();
  fs::remove(config_home() / "autostart");
}

}  // namespace
}  // namespace wispane::testing
