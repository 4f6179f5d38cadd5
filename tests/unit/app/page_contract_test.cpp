// What the pages and the native side must agree on: every command name the
// pages send is a command of the program, and the replies the page tests are
// answered with (tests/data/replies) are byte for byte what the program writes.

#include <sys/utsname.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "app/dispatcher.h"
#include "app/shortcut_status.h"
#include "base/files.h"
#include "base/json/write.h"
#include "browser/toolbar_commands.h"
#include "storage/bookmark_commands.h"
#include "storage/category_commands.h"
#include "storage/codec.h"
#include "storage/store.h"
#include "support/fake_platform.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;

const fs::path kReplies = fs::path(WISPANE_TEST_DATA) / "replies";
const fs::path kPageSources = fs::path(WISPANE_TEST_DATA) / ".." / ".." / "pages" / "src";

std::string reply_fixture(const std::string& name) {
  std::string text = read_file(kReplies / name).value();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string compact(const Result<json::Value>& value) {
  return value ? json::write(*value, json::Layout::compact).value() : "error: " + value.error();
}

// Every name in the pages' sources written as a snake_case string literal: the
// pages name commands that way and nothing else.
std::set<std::string> names_the_pages_send() {
  const std::regex literal(R"(["'`]([a-z][a-z0-9]*(?:_[a-z0-9]+)+)["'`])");
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(kPageSources)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ts") continue;
    const std::string text = read_file(entry.path()).value();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
      names.insert((*it)[1].str());
  }
  return names;
}

TEST(PageContract, EveryCommandThePagesSendIsACommandOfTheProgram) {
  const auto table = command_table();
  const std::set<std::string> sent = names_the_pages_send();
  // The scan sees the pages' calls at all: one of each view's commands.
  for (const char* known : {"open_browser", "get_browser_window_state", "set_global_shortcut", "start_browser_resize"})
    EXPECT_TRUE(sent.count(known)) << known << " not found in " << kPageSources;
  for (const std::string& name : sent) EXPECT_NE(find_command(table, name), nullptr) << name;
}

Bookmark fixture_bookmark(std::string id, std::optional<std::string> category, uint32_t position, std::string title) {
  Bookmark b;
  b.url = "https://" + id + ".example/";
  b.id = std::move(id);
  b.title = std::move(title);
  b.created_at = 1;
  b.category_id = std::move(category);
  b.position = position;
  return b;
}

TEST(PageContract, TheStoredListsAreWrittenAsThePageTestsReceiveThem) {
  AppDataSnapshot snapshot;
  snapshot.bookmarks = {fixture_bookmark("b-1", std::nullopt, 0, ""), fixture_bookmark("b-2", "c-1-1", 1, "b-2"),
                        fixture_bookmark("b-3", "c-1-1", 0, "b-3"),
                        fixture_bookmark("b-4", "default-bookmarks", 0, "b-4")};
  snapshot.bookmark_categories = {BookmarkCategory{"default-bookmarks", "默认收藏夹", 0, 1},
                                  BookmarkCategory{"c-1-1", "工作", 1, 2}, BookmarkCategory{"c-1-2", "阅读", 2, 3}};
  snapshot.settings.theme_preference = ThemePreference::dark;
  AppDataStore store("app-data.json", snapshot);
  EXPECT_EQ(compact(list_bookmarks(store)), reply_fixture("bookmarks.json"));
  EXPECT_EQ(compact(list_bookmark_categories(store)), reply_fixture("bookmark-categories.json"));
  EXPECT_EQ(compact(serialize_app_settings(snapshot.settings)), reply_fixture("app-settings.json"));
}

TEST(PageContract, TheWindowStateIsWrittenAsTheToolbarTestsReceiveIt) {
  WindowRecord record;
  record.id = 7;
  record.url = "https://example.com/start";
  record.opacity = 0.6;
  record.zoom = 1.3;
  record.always_on_top = false;
  record.hide_mode = HideMode::leave;
  EXPECT_EQ(compact(browser_window_state_json(record)), reply_fixture("browser-window-state.json"));
}

TEST(PageContract, TheRuntimeInfoIsWrittenAsTheLauncherTestsReceiveIt) {
  AppConfig config;
  config.version = "0.1.7";
  fake::FakeApp app(std::move(config));
  app.hooks().invoke_handler = &invoke_handler;
  app.emplace_state<ShortcutStatus>();
  ASSERT_TRUE(app.create_window({.label = "main", .title = "Wispane", .page_url = "index.html"}));
  // The fixture was written on an x86_64 machine; elsewhere the program names its own.
  auto expected = nlohmann::ordered_json::parse(reply_fixture("runtime-info.json"));
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  expected["architecture"] = names.machine;
  EXPECT_EQ(app.invoke("main", "get_runtime_info")->value(), expected.dump());
}

}  // namespace
}  // namespace wispane
