/*
 * Tests the bookmark commands against an AppDataStore. Each row passed to run_command_cases gives
 * a name, the starting bookmarks and categories, the command, the expected reply or error text, an
 * error flag, and sometimes the expected layout as "id@category:position", with "-" for
 * uncategorised. Positions count within a bookmark's group, and the layouts show how each command
 * renumbers the other members of the groups it touches. Further tests cover check_position_range,
 * adding the current page, and listing.
 */
#include <gtest/gtest.h>

#include "storage/bookmark_commands.h"
#include "command_cases.h"
#include "storage/validate.h"

namespace wispane {
namespace {
using namespace wispane::testing;

// Valid move targets; the groups below point at these IDs.
const std::vector<BookmarkCategory> two_categories = {category("c-1", 0), category("c-2", 1)};

// A(0), B(1), C(2) in c-1; D(0), E(1) uncategorised; F(0) in c-2.
const std::vector<Bookmark> groups = {
    bookmark("b-A", "https://a.example/", "c-1", 0), bookmark("b-D", "https://d.example/", std::nullopt, 0),
    bookmark("b-B", "https://b.example/", "c-1", 1), bookmark("b-C", "https://c.example/", "c-1", 2),
    bookmark("b-E", "https://e.example/", std::nullopt, 1), bookmark("b-F", "https://f.example/", "c-2", 0)};

// In the rename cases the title is trimmed at both ends, including the escaped trailing bytes, and
// must be 1 to 512 characters with no control characters. An ID that is malformed is refused
// before any lookup. An unchanged title, a delete of a missing ID (answering false) and a move to
// the place a bookmark already holds all still write.
TEST(BookmarkCommands, RenameDeleteAndMoveByTheWorkedExamples) {
  using S = AppDataStore&;
  // Delete and move close the gap left in the old group and shift the later members of the target
  // group. Moving B to c-2 at 0 puts F at 1 and pulls C from 2 to 1. Within its own group a
  // bookmark may go to 0..size-1 (c-1: 0..2). In another group it may go to 0..size, so position 2
  // is the end of the two uncategorised bookmarks. The ID format is checked first, then the
  // category, then the bookmark.
  run_command_cases({
      {"rename stores the trimmed title", groups, two_categories,
       [](S s) { return rename_bookmark(s, "b-B", "  新标题 \xE3\x80\x80"); },
       R"({"id":"b-B","title":"新标题","url":"https://b.example/","position":1,"categoryId":"c-1"})", false},
      {"rename to the present title still writes", groups, two_categories,
       [](S s) { return rename_bookmark(s, "b-B", "b-B"); }, R"({"title":"b-B"})", false},
      {"rename of a missing id", groups, two_categories, [](S s) { return rename_bookmark(s, "b-Z", "x"); },
       "找不到收藏", true},
      {"rename of a malformed id", groups, two_categories, [](S s) { return rename_bookmark(s, "b B", "x"); },
       "记录 ID 无效", true},
      {"rename to a blank title", groups, two_categories, [](S s) { return rename_bookmark(s, "b-B", " "); },
       "标题长度必须为 1 到 512 个字符", true},
      {"rename to a title with a control character", groups, two_categories,
       [](S s) { return rename_bookmark(s, "b-B", "a\x01"); }, "文本不能包含控制字符", true},

      {"delete closes the gap in its group", groups, two_categories, [](S s) { return delete_bookmark(s, "b-B"); },
       "true", false, {"b-A@c-1:0", "b-D@-:0", "b-C@c-1:1", "b-E@-:1", "b-F@c-2:0"}},
      {"delete of a missing id answers false and writes", groups, two_categories,
       [](S s) { return delete_bookmark(s, "b-Z"); }, "false", false},
      {"delete of a malformed id", groups, two_categories, [](S s) { return delete_bookmark(s, ""); },
       "记录 ID 无效", true},

      {"move A to the end of its group", groups, two_categories,
       [](S s) { return move_bookmark(s, "b-A", "c-1", 2); }, R"({"id":"b-A","position":2,"categoryId":"c-1"})",
       false, {"b-A@c-1:2", "b-D@-:0", "b-B@c-1:0", "b-C@c-1:1", "b-E@-:1", "b-F@c-2:0"}},
      {"move A past the end of its group", groups, two_categories,
       [](S s) { return move_bookmark(s, "b-A", "c-1", 3); }, "收藏位置必须在 0 到 2 之间", true},
      {"move into another group, last", groups, two_categories,
       [](S s) { return move_bookmark(s, "b-F", std::nullopt, 2); }, R"({"position":2,"categoryId":null})", false,
       {"b-A@c-1:0", "b-D@-:0", "b-B@c-1:1", "b-C@c-1:2", "b-E@-:1", "b-F@-:2"}},
      {"move into another group, first; the old group closes up", groups, two_categories,
       [](S s) { return move_bookmark(s, "b-B", "c-2", 0); }, R"({"position":0,"categoryId":"c-2"})", false,
       {"b-A@c-1:0", "b-D@-:0", "b-B@c-2:0", "b-C@c-1:1", "b-E@-:1", "b-F@c-2:1"}},
      {"move to the place it holds still writes", groups, two_categories,
       [](S s) { return move_bookmark(s, "b-C", "c-1", 2); }, R"({"position":2})", false},
      {"the category is looked up before the bookmark", groups, two_categories,
       [](S s) { return move_bookmark(s, "b-Z", "c-9", 0); }, "找不到收藏分类", true},
      {"move of a missing bookmark", groups, two_categories,
       [](S s) { return move_bookmark(s, "b-Z", "c-1", 0); }, "找不到收藏", true},
      {"a malformed category id is refused first", groups, {},
       [](S s) { return move_bookmark(s, "b-Z", "c 1", 0); }, "记录 ID 无效", true},
      {"the built-in category is a target like any other", groups,
       {category("default-bookmarks", 0), category("c-1", 1), category("c-2", 2)},
       [](S s) { return move_bookmark(s, "b-D", "default-bookmarks", 0); }, R"({"position":0})", false,
       {"b-A@c-1:0", "b-D@default-bookmarks:0", "b-B@c-1:1", "b-C@c-1:2", "b-E@-:0", "b-F@c-2:0"}},
  });
}

// Accepts 0..max inclusive and puts the label before the range in the message; UINT32_MAX is
// refused rather than wrapping.
TEST(BookmarkCommands, CheckPositionRange) {
  EXPECT_EQ(check_position_range(0, 0, "收藏").value(), 0u);
  EXPECT_EQ(check_position_range(3, 3, "收藏").value(), 3u);
  EXPECT_EQ(check_position_range(4, 3, "收藏").error(), "收藏位置必须在 0 到 3 之间");
  EXPECT_EQ(check_position_range(UINT32_MAX, 0, "收藏分类").error(), "收藏分类位置必须在 0 到 0 之间");
}

TEST(BookmarkCommands, AddPutsTheNewPageFirstAndAnswersAStoredOneAsItIs) {
  AppDataSnapshot start;
  start.bookmarks = groups;
  start.bookmark_categories = two_categories;
  StoreFixture f(start);
  // The URL is trimmed and its scheme and host are lowercased, but the path, query and fragment
  // keep their form. The favicon is the origin plus /favicon.ico. The new bookmark goes first
  // among the uncategorised, pushing D and E down by one.
  auto added = add_current_bookmark(*f.store, "  HTTPS://New.Example/path?q#frag ", "  新页面 ");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ((*added)["url"], "https://new.example/path?q#frag");
  EXPECT_EQ((*added)["title"], "新页面");
  EXPECT_EQ((*added)["faviconUrl"], "https://new.example/favicon.ico");
  EXPECT_EQ((*added)["categoryId"], nullptr);
  EXPECT_EQ((*added)["position"], 0);
  std::string id = (*added)["id"];
  EXPECT_TRUE(validate_record_id(id));
  EXPECT_EQ(describe(f.memory().bookmarks),
            (std::vector<std::string>{id + "@-:0", "b-A@c-1:0", "b-D@-:1", "b-B@c-1:1", "b-C@c-1:2", "b-E@-:2",
                                      "b-F@c-2:0"}));
  EXPECT_EQ(f.file(), f.memory());

  // The same page again, in another spelling of its URL: answered, nothing written.
  fs::remove(f.store->path);
  auto again = add_current_bookmark(*f.store, "https://new.example/path?q#frag", "other");
  EXPECT_EQ(*again, *added);
  EXPECT_FALSE(fs::exists(f.store->path));
  // The write lock is not taken by the first look.
  f.store->write_lock.poison_for_testing();
  EXPECT_TRUE(add_current_bookmark(*f.store, "https://new.example/path?q#frag", "x"));
  EXPECT_EQ(add_current_bookmark(*f.store, "https://other.example/", "x").error(), "应用数据写入锁不可用");
}

TEST(BookmarkCommands, AddWithoutATitleUsesTheUrlAsKept) {
  StoreFixture f;
  // A blank title falls back to the URL in its given spelling, not the lowercased one.
  EXPECT_EQ((*add_current_bookmark(*f.store, "HTTPS://A.example", " \xE3\x80\x80"))["title"], "HTTPS://A.example");
  std::string long_url = "https://a.example/" + std::string(600, 'p');
  // The fallback title is still held to the 512-character limit, so a 618-character URL fails on
  // its title.
  EXPECT_EQ(add_current_bookmark(*f.store, long_url, "").error(), "标题长度必须为 1 到 512 个字符");
  EXPECT_EQ(add_current_bookmark(*f.store, "ftp://a.example/", "t").error(), "仅支持 HTTP 或 HTTPS 网址");
  EXPECT_EQ(add_current_bookmark(*f.store, "", "t").error(), "网址长度无效");
  // Only the first add stored a bookmark, so each refused add wrote nothing.
  EXPECT_EQ(f.memory().bookmarks.size(), 1u);
}

TEST(BookmarkCommands, ListInListOrder) {
  AppDataSnapshot start;
  start.bookmarks = groups;
  StoreFixture f(start);
  auto list = list_bookmarks(*f.store).value();
  ASSERT_EQ(list.size(), groups.size());
  // The list keeps stored order rather than grouping, so D is at index 1.
  EXPECT_EQ(list[1]["id"], "b-D");
  // A missing favicon is written as null, not left out.
  EXPECT_EQ(list[0].dump(), R"({"id":"b-A","url":"https://a.example/","title":"b-A","faviconUrl":null,)"
                            R"("createdAt":1700000000000,"categoryId":"c-1","position":0})");
  StoreFixture empty;
  EXPECT_EQ(list_bookmarks(*empty.store)->dump(), "[]");
  // With the snapshot poisoned, even listing fails.
  empty.store->snapshot.poison_for_testing();
  EXPECT_EQ(list_bookmarks(*empty.store).error(), "应用数据不可用");
}

}  // namespace
}  // namespace wispane
