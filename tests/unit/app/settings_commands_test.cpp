/*
 * Tests the settings commands against an AppDataStore whose file lives in a fresh temporary
 * folder. Each setter is checked two ways: by its compact JSON reply, which is the whole settings
 * object, and by decoding the file the store wrote. A failed result shows up as "error: " followed
 * by its text. The autostart and settings-window commands run against fakes that record calls and
 * can be made to fail once.
 */
#include "app/settings_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/json/write.h"
#include "support/fake_autostart.h"
#include "support/fake_platform.h"
#include "storage/codec.h"
#include "storage/store.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;

class SettingsCommands : public ::testing::Test {
 protected:
  // mkdtemp turns the XXXXXX into a unique name and creates the folder. The store's file inside it
  // exists only once a save has written it.
  SettingsCommands() {
    char tmpl[] = "/tmp/wispane-settings-XXXXXX";
    m_dir = ::mkdtemp(tmpl);
    m_store = std::make_unique<AppDataStore>(m_dir / "app-data.json", AppDataSnapshot{});
  }
  // Deletes the folder together with every file the test wrote.
  ~SettingsCommands() override { fs::remove_all(m_dir); }
  std::string reply(const Result<json::Value>& r) {
    return r ? json::write(*r, json::Layout::compact).value() : "error: " + r.error();
  }
  // Decodes the bytes the last save left on disk, so the check does not rest on the in-memory
  // snapshot. value() throws if the file is missing or cannot be decoded.
  AppSettings on_disk() { return decode_app_data(read_file(m_store->path).value()).value().settings; }

  fs::path m_dir;
  std::unique_ptr<AppDataStore> m_store;
};

TEST_F(SettingsCommands, EachSetterWritesItsMemberAndAnswersTheSettings) {
  // The untouched members show the defaults: shortcut Ctrl+Alt+B, theme system, keep running true.
  EXPECT_EQ(reply(set_search_engine(*m_store, SearchEngine::google)),
            R"({"searchEngine":"google","shortcut":"Ctrl+Alt+B","themePreference":"system",)"
            R"("keepRunningAfterLastWindow":true})");
  EXPECT_EQ(on_disk().search_engine, SearchEngine::google);
  EXPECT_EQ(reply(set_theme_preference(*m_store, ThemePreference::dark)),
            R"({"searchEngine":"google","shortcut":"Ctrl+Alt+B","themePreference":"dark",)"
            R"("keepRunningAfterLastWindow":true})");
  EXPECT_EQ(on_disk().theme_preference, ThemePreference::dark);
  EXPECT_EQ(reply(set_keep_running_after_last_window(*m_store, false)),
            R"({"searchEngine":"google","shortcut":"Ctrl+Alt+B","themePreference":"dark",)"
            R"("keepRunningAfterLastWindow":false})");
  // The unchanged value is written all the same.
  fs::remove(m_store->path);
  // With the file deleted, setting the value it already holds must still save; on_disk then reads
  // the recreated file.
  EXPECT_TRUE(set_keep_running_after_last_window(*m_store, false));
  EXPECT_FALSE(on_disk().keep_running_after_last_window);
}

TEST_F(SettingsCommands, AFailedSaveLeavesTheSettings) {
  // A store with only a bare relative file name cannot save. The setter fails with the data-folder
  // text, and the in-memory engine stays at its default, bing.
  AppDataStore nowhere("app-data.json", AppDataSnapshot{});
  EXPECT_EQ(reply(set_search_engine(nowhere, SearchEngine::duckduckgo)), "error: 应用数据目录无效");
  EXPECT_EQ(read_app_settings(nowhere)->search_engine, SearchEngine::bing);
  // Poisoning the write lock makes the next save fail with the lock's own text.
  m_store->write_lock.poison_for_testing();
  EXPECT_EQ(reply(set_theme_preference(*m_store, ThemePreference::light)), "error: 应用数据写入锁不可用");
}

TEST_F(SettingsCommands, EnumerationArgumentsNameTheirTexts) {
  // Variant names are case-sensitive: "Dark" is refused, and the error lists the accepted texts in
  // order.
  json::Value args = json::parse(R"({"preference":"Dark"})").value();
  EXPECT_EQ(json::argument(args, "set_theme_preference", "preference", read_theme_preference).error(),
            "invalid args `preference` for command `set_theme_preference`: unknown variant `Dark`, expected one "
            "of `system`, `light`, `dark`");
  EXPECT_EQ(json::argument(json::parse(R"({"engine":"duckduckgo"})").value(), "set_search_engine", "engine",
                           read_search_engine)
                .value(),
            SearchEngine::duckduckgo);
}

TEST_F(SettingsCommands, AutostartAnswersTheStateReadBack) {
  testing::FakeAutostart autostart;
  // The fake starts disabled.
  EXPECT_EQ(reply(get_autostart_enabled(autostart)), "false");
  // The reply is the state read back after the switch, not the value asked for, as the recorded
  // calls show: query, enable, query.
  EXPECT_EQ(reply(set_autostart_enabled(autostart, true)), "true");
  EXPECT_EQ(autostart.calls(), (std::vector<std::string>{"is_enabled", "enable", "is_enabled"}));
  // With switches ignored, disabling leaves autostart on, and the reply truthfully says true.
  autostart.ignore_switches(true);
  EXPECT_EQ(reply(set_autostart_enabled(autostart, false)), "true");
  autostart.fail_next_disable("拒绝访问");
  EXPECT_EQ(reply(set_autostart_enabled(autostart, false)), "error: 拒绝访问");
  EXPECT_EQ(autostart.calls().back(), "disable");  // not read back after a failed switch
  // A failing state query also fails the command, with the query's text as the reply.
  autostart.fail_next_is_enabled("读取失败");
  EXPECT_EQ(reply(set_autostart_enabled(autostart, true)), "error: 读取失败");
}

TEST_F(SettingsCommands, ShowSettingsWindow) {
  fake::FakeApp app;
  // With no window labelled settings, the command fails.
  EXPECT_EQ(reply(show_settings_window_command(app)), "error: 设置窗口不可用");
  WindowSettings settings;
  settings.label = "settings";
  // The window starts hidden and unfocused and is then minimized, so a "null" reply must have
  // undone all three.
  settings.visible = false;
  settings.focused = false;
  ASSERT_TRUE(app.create_window(settings));
  auto window = app.fake_window("settings");
  window->set_minimized(true);
  EXPECT_EQ(reply(show_settings_window_command(app)), "null");
  EXPECT_TRUE(window->is_visible().value());
  EXPECT_FALSE(window->is_minimized().value());
  EXPECT_TRUE(window->focused());
  // A failed unminimize ends the command with that step's text.
  window->failures().fail_next("unminimize", "无法还原");
  EXPECT_EQ(reply(show_settings_window_command(app)), "error: 无法还原");
}

}  // namespace
}  // namespace wispane
