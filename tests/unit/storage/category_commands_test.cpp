/*
 * Tests the bookmark-category commands through the same case table as the bookmark tests, with
 * each category layout written as "title:position". dab and dabc start with the built-in
 * default-bookmarks category at position 0. The tests show which commands refuse the built-in
 * category and the order in which checks run. They also show how positions and the bookmarks of a
 * deleted category are renumbered.
 */
#include <gtest/gtest.h>

#include "command_cases.h"
#include "storage/category_commands.h"

namespace wispane {
namespace {
using namespace wispane::testing;

// A, B and, in dabc, C follow the built-in category at positions 1 to 3.
const std::vector<BookmarkCategory> dab = {category("default-bookmarks", 0, "默认收藏夹"), category("c-A", 1, "A"),
                                           category("c-B", 2, "B")};
const std::vector<BookmarkCategory> dabc = {category("default-bookmarks", 0, "默认收藏夹"), category("c-A", 1, "A"),
                                            category("c-B", 2, "B"), category("c-C", 3, "C")};

TEST(CategoryCommands, CreateAndRenameByTheWorkedExamples) {
  using S = AppDataStore&;
  // Sixty-four copies of a three-byte UTF-8 character pass the 64 limit, so the length counts
  // characters, not bytes.
  std::string long_name;
  for (int i = 0; i < 64; ++i) long_name += "名";
  // Create accepts positions 0..count, shifts later categories up, and may even take position 0
  // ahead of the built-in one. Titles are trimmed before the uniqueness test, so a padded "A"
  // collides, while "a" does not because case counts. Rename refuses the built-in category before
  // looking at the title. It tests uniqueness before the ID lookup, and a malformed ID is refused.
  run_command_cases({
      {"create at the end", {}, dab, [](S s) { return create_bookmark_category(s, "C", 3); },
       R"({"title":"C","position":3})", false, {}, {"默认收藏夹:0", "A:1", "B:2", "C:3"}},
      {"create in the middle", {}, dab, [](S s) { return create_bookmark_category(s, " C ", 1); },
       R"({"title":"C","position":1})", false, {}, {"默认收藏夹:0", "C:1", "A:2", "B:3"}},
      {"create past the end", {}, dab, [](S s) { return create_bookmark_category(s, "C", 4); },
       "收藏分类位置必须在 0 到 3 之间", true},
      {"create before the built-in category", {}, dab, [](S s) { return create_bookmark_category(s, "C", 0); },
       R"({"title":"C","position":0})", false, {}, {"C:0", "默认收藏夹:1", "A:2", "B:3"}},
      {"create with a taken title", {}, dab, [](S s) { return create_bookmark_category(s, "\xE3\x80\x80" "A", 3); },
       "收藏分类名已存在", true},
      {"titles differing in case are distinct", {}, dab, [](S s) { return create_bookmark_category(s, "a", 3); },
       R"({"title":"a"})", false, {}, {"默认收藏夹:0", "A:1", "B:2", "a:3"}},
      {"64 characters pass", {}, {}, [&](S s) { return create_bookmark_category(s, long_name, 0); },
       R"({"position":0})", false, {}, {long_name + ":0"}},
      {"65 characters fail", {}, {}, [&](S s) { return create_bookmark_category(s, long_name + "名", 0); },
       "分类名长度必须为 1 到 64 个字符", true},

      {"rename", {}, dab, [](S s) { return rename_bookmark_category(s, "c-A", " 甲 "); },
       R"({"id":"c-A","title":"甲","position":1,"createdAt":1700000000000})", false, {}, {"默认收藏夹:0", "甲:1", "B:2"}},
      {"rename to its own title", {}, dab, [](S s) { return rename_bookmark_category(s, "c-A", "A"); },
       R"({"title":"A"})", false},
      {"rename the built-in category, even to an invalid title", {}, dab,
       [](S s) { return rename_bookmark_category(s, "default-bookmarks", ""); }, "默认收藏夹不可重命名", true},
      {"uniqueness is tested before the lookup", {}, dab,
       [](S s) { return rename_bookmark_category(s, "c-Z", "B"); }, "收藏分类名已存在", true},
      {"rename a missing category", {}, dab, [](S s) { return rename_bookmark_category(s, "c-Z", "Z"); },
       "找不到收藏分类", true},
      {"rename with a malformed id", {}, dab, [](S s) { return rename_bookmark_category(s, "c/A", "Z"); },
       "记录 ID 无效", true},
  });
}

// A deleted category's bookmarks are appended to the uncategorised group in their old position
// order. Here b-4 (0) becomes 3 and b-2 (1) becomes 4, after the three already there. Deleting a
// missing category answers false.
TEST(CategoryCommands, DeleteAndMoveByTheWorkedExamples) {
  using S = AppDataStore&;
  // Three uncategorised bookmarks and two in c-A (at positions 1 and 0).
  std::vector<Bookmark> marks = {
      bookmark("b-1", "https://1.example/", std::nullopt, 0), bookmark("b-2", "https://2.example/", "c-A", 1),
      bookmark("b-3", "https://3.example/", std::nullopt, 1), bookmark("b-4", "https://4.example/", "c-A", 0),
      bookmark("b-5", "https://5.example/", std::nullopt, 2), bookmark("b-6", "https://6.example/", "c-B", 0)};
  // Move accepts 0..count-1, with its own message, so 4 fails among four categories. Position 0 is
  // refused while the built-in category is first, but allowed once another category holds it. The
  // built-in category itself cannot move. Lookup comes before the range check, so an empty list
  // reports the category as missing.
  run_command_cases({
      {"delete moves its bookmarks to the end of the uncategorised group", marks, dab,
       [](S s) { return delete_bookmark_category(s, "c-A"); }, "true", false,
       {"b-1@-:0", "b-2@-:4", "b-3@-:1", "b-4@-:3", "b-5@-:2", "b-6@c-B:0"}, {"默认收藏夹:0", "B:1"}},
      {"delete of a missing category answers false and writes", marks, dab,
       [](S s) { return delete_bookmark_category(s, "c-Z"); }, "false", false},
      {"delete the built-in category", marks, dab,
       [](S s) { return delete_bookmark_category(s, "default-bookmarks"); }, "默认收藏夹不可删除", true},

      {"move C to 1", {}, dabc, [](S s) { return move_bookmark_category(s, "c-C", 1); },
       R"({"id":"c-C","position":1})", false, {}, {"默认收藏夹:0", "C:1", "A:2", "B:3"}},
      {"move A to 3", {}, dabc, [](S s) { return move_bookmark_category(s, "c-A", 3); }, R"({"position":3})", false,
       {}, {"默认收藏夹:0", "B:1", "C:2", "A:3"}},
      {"move A to 4", {}, dabc, [](S s) { return move_bookmark_category(s, "c-A", 4); }, "收藏分类位置无效", true},
      {"move A to 0", {}, dabc, [](S s) { return move_bookmark_category(s, "c-A", 0); }, "默认收藏夹必须保持在首位",
       true},
      {"move the built-in category", {}, dabc,
       [](S s) { return move_bookmark_category(s, "default-bookmarks", 2); }, "默认收藏夹不可移动", true},
      {"move to the place it holds still writes", {}, dabc, [](S s) { return move_bookmark_category(s, "c-B", 2); },
       R"({"position":2})", false},
      {"move a missing category", {}, dabc, [](S s) { return move_bookmark_category(s, "c-Z", 1); },
       "找不到收藏分类", true},
      {"move in an empty list", {}, {}, [](S s) { return move_bookmark_category(s, "c-Z", 0); }, "找不到收藏分类",
       true},
      {"position 0 is free once another category is first", {},
       {category("c-X", 0, "X"), category("default-bookmarks", 1, "默认收藏夹"), category("c-A", 2, "A")},
       [](S s) { return move_bookmark_category(s, "c-A", 0); }, R"({"position":0})", false, {},
       {"A:0", "X:1", "默认收藏夹:2"}},
  });
}

TEST(CategoryCommands, ListInPositionOrder) {
  AppDataSnapshot start;
  start.bookmark_categories = dab;
  StoreFixture f(start);
  // The listing is sorted by position and each entry's members are id, title, position, createdAt.
  EXPECT_EQ(json::write(list_bookmark_categories(*f.store).value(), json::Layout::compact).value(),
            R"([{"id":"default-bookmarks","title":"默认收藏夹","position":0,"createdAt":1700000000000},)"
            R"({"id":"c-A","title":"A","position":1,"createdAt":1700000000000},)"
            R"({"id":"c-B","title":"B","position":2,"createdAt":1700000000000}])");
}

}  // namespace
}  // namespace wispane
