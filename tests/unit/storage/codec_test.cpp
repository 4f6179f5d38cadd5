/*
 * Tests the app-data codec. encode_app_data writes a snapshot as pretty JSON matching a stored
 * fixture, and decode_app_data reads it back to an equal snapshot. The per-record serializers give
 * the compact reply form with the same members. Decoding fills defaults for optional members,
 * ignores member order and unknown members, and refuses any value of the wrong type or range.
 */
#include <gtest/gtest.h>

#include "base/json/write.h"
#include "storage/codec.h"
#include "storage_test_support.h"

namespace wispane {
namespace {
using namespace wispane::testing;

// Sets a quoted title, one favicon, a category and non-default settings so that each member's
// encoding shows up in the fixture.
AppDataSnapshot small_snapshot() {
  AppDataSnapshot s;
  s.default_bookmarks_seed_version = 1;
  Bookmark plain = bookmark("b-1-1", "https://example.com/", std::nullopt, 0);
  plain.title = "示例 \"站点\"";
  Bookmark full = bookmark("b-1-2", "https://example.org/a", "c-1-1", 0);
  full.favicon_url = "https://example.org/favicon.ico";
  s.bookmarks = {plain, full};
  s.bookmark_categories = {category("c-1-1", 0, "工作")};
  s.settings.shortcut = "Ctrl+Shift+K";
  s.settings.search_engine = SearchEngine::duckduckgo;
  s.settings.theme_preference = ThemePreference::dark;
  s.settings.keep_running_after_last_window = false;
  return s;
}

TEST(AppDataCodec, WritesThePrettyLayoutAndReadsItBack) {
  AppDataSnapshot s = small_snapshot();
  std::string bytes = encode_app_data(s).value();
  EXPECT_EQ(bytes, app_data_fixture("small.json"));
  EXPECT_EQ(decode_app_data(bytes).value(), s);
  // The file is streamed; it says the same as the records' JSON form.
  s.history = {history_entry("h-1-1", "https://example.com/a")};
  // Adding a history entry checks that the streamed file equals pretty-writing the
  // serialize_app_data tree.
  EXPECT_EQ(encode_app_data(s).value(), json::write(serialize_app_data(s), json::Layout::pretty).value());
}

TEST(AppDataCodec, RepliesAreCompactWithTheFileMembers) {
  AppDataSnapshot s = small_snapshot();
  EXPECT_EQ(json::write(serialize_bookmark(s.bookmarks[0]), json::Layout::compact).value(),
            R"({"id":"b-1-1","url":"https://example.com/","title":"示例 \"站点\"","faviconUrl":null,)"
            R"("createdAt":1700000000000,"categoryId":null,"position":0})");
  EXPECT_EQ(json::write(serialize_bookmark_category(s.bookmark_categories[0]), json::Layout::compact).value(),
            R"({"id":"c-1-1","title":"工作","position":0,"createdAt":1700000000000})");
  EXPECT_EQ(json::write(serialize_app_settings(default_app_settings()), json::Layout::compact).value(),
            R"({"searchEngine":"bing","shortcut":"Ctrl+Alt+B","themePreference":"system",)"
            R"("keepRunningAfterLastWindow":true})");
}

TEST(AppDataCodec, EmptyListsAndDefaults) {
  // The defaults are version 2, seed version 0, empty lists and the default settings, in two-space
  // indentation with no trailing newline.
  EXPECT_EQ(encode_app_data(default_app_data()).value(),
            "{\n  \"version\": 2,\n  \"defaultBookmarksSeedVersion\": 0,\n  \"bookmarks\": [],\n"
            "  \"bookmarkCategories\": [],\n  \"history\": [],\n  \"settings\": {\n"
            "    \"searchEngine\": \"bing\",\n    \"shortcut\": \"Ctrl+Alt+B\",\n"
            "    \"themePreference\": \"system\",\n    \"keepRunningAfterLastWindow\": true\n  }\n}");
  // Optional members may be left out, members come in any order, unknown ones are skipped.
  auto s = decode_app_data(R"({"settings":{"shortcut":"x","searchEngine":"google","extra":1},"history":[],)"
                           R"("bookmarks":[{"createdAt":5,"title":"t","url":"u","id":"i","note":[1]}],"version":1})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->default_bookmarks_seed_version, 0u);
  EXPECT_TRUE(s->bookmark_categories.empty());
  EXPECT_EQ(s->bookmarks[0].favicon_url, std::nullopt);
  EXPECT_EQ(s->bookmarks[0].position, 0u);
  EXPECT_EQ(s->settings.theme_preference, ThemePreference::system);
  EXPECT_TRUE(s->settings.keep_running_after_last_window);
  EXPECT_EQ(encode_app_data(*s)->find("note"), std::string::npos);
}

TEST(AppDataCodec, RefusesAnythingOutsideTheShape) {
  const std::string valid = encode_app_data(small_snapshot()).value();
  // Replaces the first match in the valid text; the EXPECT_NE fails if a pattern no longer
  // matches, so no case silently tests the valid text.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  for (const std::string& bad : {
           // The refusals cover a negative, fractional or quoted version, a seed version of 2^32,
           // a null category position, a numeric favicon, and a differently cased engine name.
           // They also cover a null theme, 0 for a boolean, a repeated key, history as an object
           // or missing, trailing text and a wrapping array.
           with("\"version\": 2", "\"version\": -2"),
           with("\"version\": 2", "\"version\": 2.0"),
           with("\"version\": 2", "\"version\": \"2\""),
           with("\"defaultBookmarksSeedVersion\": 1", "\"defaultBookmarksSeedVersion\": 4294967296"),
           with("\"position\": 0,\n      \"createdAt\"", "\"position\": null,\n      \"createdAt\""),
           with("\"faviconUrl\": null", "\"faviconUrl\": 5"),
           with("\"searchEngine\": \"duckduckgo\"", "\"searchEngine\": \"DuckDuckGo\""),
           with("\"themePreference\": \"dark\"", "\"themePreference\": null"),
           with("\"keepRunningAfterLastWindow\": false", "\"keepRunningAfterLastWindow\": 0"),
           with("\"title\": \"工作\"", "\"title\": \"工作\", \"title\": \"x\""),
           with("\"history\": []", "\"history\": {}"),
           with("\"history\": [],\n", ""),
           valid + "x",
           "[" + valid + "]",
       }) {
    EXPECT_FALSE(decode_app_data(bad)) << bad;
  }
}

}  // namespace
}  // namespace wispane
