#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "base/clock.h"
#include "base/diag.h"
#include "base/text.h"
#include "storage/load.h"
#include "storage/validate.h"
#include "storage_test_support.h"

namespace wispane {
namespace {
using namespace wispane::testing;

class LoadTest : public ::testing::Test {
 protected:
  fs::path file() const { return m_dir / "app-data.json"; }
  void put(const std::string& fixture) {
    std::string bytes = app_data_fixture(fixture);
    ASSERT_TRUE(write_file_atomic(file(), bytes));
  }
  AppDataSnapshot load() {
    auto store = load_app_data(m_dir.path());
    EXPECT_EQ(store->path, file());
    return **lock_app_data(*store);
  }
  std::string bytes() const { return read_file(file()).value_or("(missing)"); }
  ScratchDir m_dir;
};

std::vector<std::string> ids_of(const std::vector<Bookmark>& list) {
  std::vector<std::string> out;
  for (const auto& b : list) out.push_back(b.id + "@" + (b.category_id ? *b.category_id : "-") + ":" +
                                           std::to_string(b.position));
  return out;
}

std::vector<std::string> ids_of(const std::vector<BookmarkCategory>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.id + ":" + std::to_string(c.position));
  return out;
}

TEST_F(LoadTest, UnusableFilesGiveDefaultsAndStayByteForByte) {
  std::vector<std::string> lines;
  set_diagnostic_sink_for_testing(
      [](std::string_view line, void* out) { static_cast<std::vector<std::string>*>(out)->emplace_back(line); },
      &lines);
  for (const char* fixture : {"bom.json", "trailing-comma.json", "duplicate-key.json", "version-3.json",
                              "missing-settings.json", "not-json.txt"}) {
    put(fixture);
    EXPECT_EQ(load(), default_app_data()) << fixture;
    EXPECT_EQ(bytes(), app_data_fixture(fixture)) << fixture;
    EXPECT_FALSE(fs::exists(temp_path_for(file()))) << fixture;
  }
  // Present but unreadable: a folder in the file's place.
  fs::remove(file());
  fs::create_directory(file());
  EXPECT_EQ(load(), default_app_data());
  EXPECT_TRUE(fs::is_directory(file()));
  set_diagnostic_sink_for_testing(nullptr, nullptr);
  EXPECT_TRUE(lines.empty());
}

// The copies kept beside "app-data.json", by name.
std::vector<fs::path> kept_copies(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with("app-data.json.unreadable-")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

Status pick_google(AppDataSnapshot& s) {
  s.settings.search_engine = SearchEngine::google;
  return ok();
}

// One damaged byte in a file full of the user's data: the start runs on the
// defaults as ever, and the first change keeps the damaged bytes beside the
// file before it replaces it.
TEST_F(LoadTest, ADamagedFileIsKeptBesideItBeforeTheFirstChangeReplacesIt) {
  std::vector<std::string> lines;
  set_diagnostic_sink_for_testing(
      [](std::string_view line, void* out) { static_cast<std::vector<std::string>*>(out)->emplace_back(line); },
      &lines);
  const std::string good = app_data_fixture("small.json");
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string bytes = good;
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return bytes.replace(at, from.size(), to);
  };
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"invalid UTF-8", replaced("工作", "\xFF")},
      {"wrong type", replaced(R"("keepRunningAfterLastWindow": false)", R"("keepRunningAfterLastWindow": "no")")},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"trailing text", good + "\n}"},
      {"foreign version", replaced(R"("version": 2)", R"("version": 3)")},
  };
  for (const auto& [kind, damaged] : cases) {
    ScratchDir dir;
    const fs::path path = dir / "app-data.json";
    // Each damaged start that changes something keeps a copy of its own.
    for (size_t start = 1; start <= 2; ++start) {
      ASSERT_TRUE(write_file_atomic(path, damaged));
      auto store = load_app_data(dir.path());
      EXPECT_EQ(**lock_app_data(*store), default_app_data()) << kind;
      EXPECT_EQ(kept_copies(dir.path()).size(), start - 1) << kind << ": nothing is kept before a change";
      ASSERT_TRUE(save_app_data(*store, pick_google)) << kind;
      ASSERT_TRUE(save_app_data(*store, pick_google)) << kind;  // the second change keeps nothing more
      const auto copies = kept_copies(dir.path());
      ASSERT_EQ(copies.size(), start) << kind;
      for (const fs::path& copy : copies) EXPECT_EQ(read_file(copy).value(), damaged) << kind;
      auto now = decode_app_data(read_file(path).value());
      ASSERT_TRUE(now) << kind;
      EXPECT_EQ(now->settings.search_engine, SearchEngine::google) << kind;
    }
  }
  set_diagnostic_sink_for_testing(nullptr, nullptr);
  EXPECT_TRUE(lines.empty());
}

// Only a file the start could not use is kept: a usable one, records dropped
// by their checks or not, is replaced as it always was.
TEST_F(LoadTest, AUsableFileIsReplacedWithoutACopy) {
  for (const char* fixture : {"small.json", "duplicates.json", "v1-categories.json"}) {
    put(fixture);
    auto store = load_app_data(m_dir.path());
    ASSERT_TRUE(save_app_data(*store, pick_google)) << fixture;
    EXPECT_TRUE(kept_copies(m_dir.path()).empty()) << fixture;
  }
}

// A damaged file that cannot be kept is not replaced: the change fails with a
// text that says why, one line tells the path, and the next change tries again.
TEST_F(LoadTest, ADamagedFileThatCannotBeKeptIsNotReplaced) {
  std::vector<std::string> lines;
  set_diagnostic_sink_for_testing(
      [](std::string_view line, void* out) { static_cast<std::vector<std::string>*>(out)->emplace_back(line); },
      &lines);
  fs::create_directory(file());
  std::ofstream(file() / "inside") << "x";
  auto store = load_app_data(m_dir.path());
  EXPECT_EQ(save_app_data(*store, pick_google).error(), "无法保留损坏的数据文件：Is a directory (os error 21)");
  EXPECT_EQ(**lock_app_data(*store), default_app_data());
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(lines, (std::vector<std::string>{"DAMAGED_FILE_KEEP_ERROR path=" + file().string() +
                                             " error=Is a directory (os error 21)"}));

  fs::remove_all(file());
  ASSERT_TRUE(write_file_atomic(file(), "not json"));
  ASSERT_TRUE(save_app_data(*store, pick_google));
  ASSERT_EQ(kept_copies(m_dir.path()).size(), 1u);
  EXPECT_EQ(read_file(kept_copies(m_dir.path())[0]).value(), "not json");
  set_diagnostic_sink_for_testing(nullptr, nullptr);
}

TEST_F(LoadTest, AbsentFileIsSeededAndWrittenAtOnce) {
  uint64_t before = unix_time_millis();
  AppDataSnapshot s = load();
  uint64_t after = unix_time_millis();
  EXPECT_EQ(s.default_bookmarks_seed_version, 1u);
  ASSERT_EQ(s.bookmark_categories.size(), 1u);
  EXPECT_EQ(s.bookmark_categories[0].id, "default-bookmarks");
  EXPECT_EQ(s.bookmark_categories[0].title, "默认收藏夹");
  ASSERT_EQ(s.bookmarks.size(), 21u);
  for (uint32_t i = 0; i < 21; ++i) {
    const Bookmark& b = s.bookmarks[i];
    EXPECT_EQ(b.position, i);
    EXPECT_EQ(b.url, default_bookmark_table[i].url);
    EXPECT_EQ(b.favicon_url, std::string(b.url) + "favicon.ico");
    EXPECT_GE(b.created_at, before);
    EXPECT_LE(b.created_at, after);
  }
  EXPECT_EQ(s.settings, default_app_settings());
  EXPECT_EQ(decode_app_data(bytes()).value(), s);

  // The exact bytes, with the load time and the id counters masked.
  std::string text = std::regex_replace(bytes(), std::regex(R"(("[bc]-)\d+-\d+")"), "$1@T@-@N@\"");
  text = std::regex_replace(text, std::regex(R"("createdAt": \d+)"), "\"createdAt\": @T@");
  EXPECT_EQ(text, app_data_fixture("seeded.json"));

  // Loading the file again keeps it as it is.
  std::string first = bytes();
  EXPECT_EQ(load(), s);
  EXPECT_EQ(bytes(), first);
}

TEST(DefaultBookmarkTable, HoldsHttpsHomePagesWithShortTitles) {
  SeenTexts urls;
  for (const auto& row : default_bookmark_table) {
    size_t chars = count_code_points(row.title);
    EXPECT_TRUE(chars >= 2 && chars <= 8) << row.title;
    EXPECT_EQ(validate_stored_url(row.url).value_or(""), row.url);
    EXPECT_EQ(row.url.substr(0, 8), "https://");
    EXPECT_EQ(row.url.back(), '/');
    EXPECT_TRUE(urls.insert(std::string(row.url)).second) << row.url;
  }
}

TEST_F(LoadTest, Version1LosesItsCategoriesAndIsRewritten) {
  put("v1-categories.json");
  AppDataSnapshot s = load();
  EXPECT_EQ(s.version, 2u);
  EXPECT_EQ(ids_of(s.bookmark_categories), std::vector<std::string>{"default-bookmarks:0"});
  ASSERT_EQ(s.bookmarks.size(), 24u);
  std::vector<std::string> ids = ids_of(s.bookmarks);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
            (std::vector<std::string>{"b-1@-:0", "b-2@-:1", "b-3@-:2"}));
  EXPECT_EQ(s.settings.search_engine, SearchEngine::google);
  EXPECT_EQ(decode_app_data(bytes()).value(), s);

  // Already seeded: migrated and written, nothing added.
  std::string seeded = app_data_fixture("v1-categories.json");
  seeded.replace(seeded.find("\"defaultBookmarksSeedVersion\": 0"), 32, "\"defaultBookmarksSeedVersion\": 1");
  ASSERT_TRUE(write_file_atomic(file(), seeded));
  s = load();
  EXPECT_EQ(ids_of(s.bookmarks), (std::vector<std::string>{"b-1@-:0", "b-2@-:1", "b-3@-:2"}));
  EXPECT_TRUE(s.bookmark_categories.empty());
  EXPECT_EQ(decode_app_data(bytes()).value(), s);
}

TEST_F(LoadTest, SeededVersion2IsRepairedInMemoryOnly) {
  put("duplicates.json");
  AppDataSnapshot s = load();
  EXPECT_EQ(ids_of(s.bookmark_categories), (std::vector<std::string>{"c-2:0", "c-1:1"}));
  EXPECT_EQ(s.bookmark_categories[0].title, "乙");
  EXPECT_EQ(ids_of(s.bookmarks),
            (std::vector<std::string>{"b-1@c-2:0", "b-3@-:0", "b-4@-:1", "b-5@c-2:1"}));
  EXPECT_EQ(s.bookmarks[0].url, "https://one.example/");
  EXPECT_EQ(s.bookmarks[0].favicon_url, "https://one.example/favicon.ico");
  EXPECT_EQ(bytes(), app_data_fixture("duplicates.json"));
}

TEST_F(LoadTest, HistoryIsCutToTheNewest500) {
  put("history-700.json");
  AppDataSnapshot s = load();
  ASSERT_EQ(s.history.size(), 500u);
  EXPECT_EQ(s.history.front().id, "h-1");
  EXPECT_EQ(s.history.back().id, "h-500");
}

TEST_F(LoadTest, AStoredShortcutOfBlanksResetsEverySetting) {
  put("shortcut-blank.json");
  EXPECT_EQ(load().settings, default_app_settings());
  put("shortcut-padded.json");
  AppSettings padded = load().settings;
  EXPECT_EQ(padded.shortcut, "Ctrl+Alt+K");
  EXPECT_EQ(padded.search_engine, SearchEngine::google);
  EXPECT_EQ(padded.theme_preference, ThemePreference::dark);
  EXPECT_FALSE(padded.keep_running_after_last_window);
}

TEST_F(LoadTest, SeedingKeepsTheBuiltInCategoryWhereItIsAndSkipsStoredUrls) {
  put("seed-existing.json");
  AppDataSnapshot s = load();
  EXPECT_EQ(ids_of(s.bookmark_categories),
            (std::vector<std::string>{"c-a:0", "c-b:1", "c-c:2", "default-bookmarks:3"}));
  ASSERT_EQ(s.bookmarks.size(), 3u + 20u);
  EXPECT_EQ(ids_of(s.bookmarks)[0], "b-1@-:0");
  for (size_t i = 3; i < s.bookmarks.size(); ++i) {
    EXPECT_EQ(s.bookmarks[i].category_id, "default-bookmarks");
    EXPECT_EQ(s.bookmarks[i].position, i - 1);
    EXPECT_NE(s.bookmarks[i].url, "https://www.zhihu.com/");
  }
  EXPECT_EQ(decode_app_data(bytes()).value(), s);
}

TEST_F(LoadTest, AFailedWriteAtStartKeepsTheSeededData) {
  std::ofstream(m_dir / "file") << "x";
  auto store = load_app_data(m_dir / "file");
  EXPECT_EQ((*lock_app_data(*store))->bookmarks.size(), 21u);
}

TEST(Normalize, NoneAndForeignVersions) {
  EXPECT_EQ(normalize_app_data(std::nullopt), std::nullopt);
  AppDataSnapshot foreign;
  foreign.version = 7;
  foreign.default_bookmarks_seed_version = 1;
  foreign.bookmarks = {bookmark("b-1", "https://a.example/", std::nullopt, 0)};
  EXPECT_EQ(normalize_app_data(foreign), default_app_data());
}

}  // namespace
}  // namespace wispane
