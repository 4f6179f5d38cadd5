#include <gtest/gtest.h>

#include "base/json/write.h"
#include "storage/history_commands.h"
#include "storage_test_support.h"

namespace wispane {
namespace {
using namespace wispane::testing;

TEST(HistoryCommands, ListAndClear) {
  AppDataSnapshot start;
  start.history = {history_entry("h-3", "https://c.example/"), history_entry("h-2", "https://b.example/")};
  StoreFixture f(start);
  EXPECT_EQ(json::write(list_history(*f.store).value(), json::Layout::compact).value(),
            R"([{"id":"h-3","url":"https://c.example/","title":"t","visitedAt":1700000000000},)"
            R"({"id":"h-2","url":"https://b.example/","title":"t","visitedAt":1700000000000}])");
  EXPECT_EQ(clear_history(*f.store).value(), nullptr);
  EXPECT_EQ(list_history(*f.store)->dump(), "[]");
  EXPECT_TRUE(f.file()->history.empty());
  // Clearing an empty history still writes.
  fs::remove(f.store->path);
  EXPECT_EQ(clear_history(*f.store).value(), nullptr);
  EXPECT_TRUE(fs::exists(f.store->path));
}

TEST(HistoryCommands, ClearThatCannotBeWrittenKeepsTheHistory) {
  AppDataSnapshot start;
  start.history = {history_entry("h-1", "https://a.example/")};
  AppDataStore store("no-folder.json", start);
  EXPECT_EQ(clear_history(store).error(), "应用数据目录无效");
  EXPECT_EQ((*lock_app_data(store))->history.size(), 1u);
}

TEST(HistoryCommands, SettingsAreReadNeverWritten) {
  StoreFixture f;
  EXPECT_EQ(json::write(get_app_settings(*f.store).value(), json::Layout::compact).value(),
            R"({"searchEngine":"bing","shortcut":"Ctrl+Alt+B","themePreference":"system",)"
            R"("keepRunningAfterLastWindow":true})");
  EXPECT_FALSE(fs::exists(f.store->path));
  f.store->snapshot.poison_for_testing();
  EXPECT_EQ(get_app_settings(*f.store).error(), "应用数据不可用");
  EXPECT_EQ(list_history(*f.store).error(), "应用数据不可用");
  EXPECT_EQ(clear_history(*f.store).error(), "应用数据不可用");
}

}  // namespace
}  // namespace wispane
