#pragma once

// A table runner for the bookmark and category command bodies: each case
// starts a store on its own lists (with no file yet), runs one command, and
// checks the answer, the lists afterwards and whether the file was written.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json/read.h"
#include "base/json/write.h"
#include "storage_test_support.h"

namespace wispane::testing {

struct CommandCase {
  const char* name;
  std::vector<Bookmark> bookmarks;
  std::vector<BookmarkCategory> categories;
  std::function<Result<json::Value>(AppDataStore&)> command;
  // The error text, or JSON whose members the reply must hold (a scalar reply
  // must equal it).
  std::string answer;
  bool fails;
  // "id@category:position" per bookmark and "title:position" per category, in
  // list order; empty means unchanged.
  std::vector<std::string> bookmarks_after;
  std::vector<std::string> categories_after;
};

inline std::vector<std::string> describe(const std::vector<Bookmark>& list) {
  std::vector<std::string> out;
  for (const auto& b : list)
    out.push_back(b.id + "@" + (b.category_id ? *b.category_id : "-") + ":" + std::to_string(b.position));
  return out;
}

inline std::vector<std::string> describe(const std::vector<BookmarkCategory>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.title + ":" + std::to_string(c.position));
  return out;
}

inline void run_command_cases(const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppDataSnapshot start;
    start.bookmarks = c.bookmarks;
    start.bookmark_categories = c.categories;
    StoreFixture f(start);
    auto reply = c.command(*f.store);
    AppDataSnapshot after = f.memory();
    if (c.fails) {
      ASSERT_FALSE(reply) << json::write(reply.value(), json::Layout::compact).value();
      EXPECT_EQ(reply.error(), c.answer);
      EXPECT_EQ(after, start);
      EXPECT_FALSE(fs::exists(f.store->path)) << "written after a failure";
      continue;
    }
    ASSERT_TRUE(reply) << reply.error();
    json::Value expected = json::parse(c.answer).value();
    if (expected.is_object()) {
      for (const auto& [key, value] : expected.items()) EXPECT_EQ((*reply)[key], value) << key;
    } else {
      EXPECT_EQ(*reply, expected);
    }
    EXPECT_EQ(describe(after.bookmarks), c.bookmarks_after.empty() ? describe(start.bookmarks) : c.bookmarks_after);
    EXPECT_EQ(describe(after.bookmark_categories),
              c.categories_after.empty() ? describe(start.bookmark_categories) : c.categories_after);
    // Every successful change is on the disk before the answer.
    EXPECT_EQ(f.file(), after);
  }
}

}  // namespace wispane::testing
