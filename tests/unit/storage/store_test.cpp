#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <regex>
#include <thread>
#include <stdexcept>

#include "storage/history_commands.h"
#include "storage/record_id.h"
#include "storage/validate.h"
#include "storage_test_support.h"

namespace wispane {
namespace {
using namespace wispane::testing;

AppDataSnapshot with_history(size_t n) {
  AppDataSnapshot s;
  for (size_t i = 0; i < n; ++i) s.history.push_back(history_entry("h-" + std::to_string(i), "https://a.example/"));
  return s;
}

auto add_entry = [](AppDataSnapshot& s) -> Result<int> {
  prepend_history_entry(s.history, history_entry("h-new", "https://new.example/"));
  cap_history(s.history);
  return 7;
};

TEST(SaveAppData, WritesTheChangeBeforeAnswering) {
  StoreFixture f(with_history(2));
  fs::remove(f.dir.path());  // the first write creates the folder
  EXPECT_EQ(save_app_data(*f.store, add_entry).value(), 7);
  EXPECT_EQ(f.memory().history.front().id, "h-new");
  EXPECT_EQ(f.file(), f.memory());
  EXPECT_FALSE(fs::exists(temp_path_for(f.store->path)));
}

TEST(SaveAppData, AFailedChangeRestoresTheBackupAndWritesNothing) {
  StoreFixture f(with_history(2));
  auto r = save_app_data(*f.store, [](AppDataSnapshot& s) -> Result<int> {
    s.history.clear();
    s.settings.shortcut = "x";
    return Error{"找不到收藏"};
  });
  EXPECT_EQ(r.error(), "找不到收藏");
  EXPECT_EQ(f.memory(), with_history(2));
  EXPECT_FALSE(fs::exists(f.store->path));
}

TEST(SaveAppData, UnusableLocksAnswerTheirMessages) {
  StoreFixture f;
  f.store->write_lock.poison_for_testing();
  EXPECT_EQ(save_app_data(*f.store, add_entry).error(), "应用数据写入锁不可用");
  EXPECT_TRUE(read_app_settings(*f.store));  // readers take the data lock only

  StoreFixture g;
  g.store->snapshot.poison_for_testing();
  EXPECT_EQ(save_app_data(*g.store, add_entry).error(), "应用数据不可用");
  EXPECT_EQ(read_app_settings(*g.store).error(), "应用数据不可用");
  EXPECT_FALSE(g.store->write_lock.is_poisoned());
  EXPECT_TRUE(g.store->write_lock.lock());  // released again
  EXPECT_FALSE(fs::exists(g.store->path));
}

TEST(SaveAppData, AChangeThatThrowsLeavesTheWriteLockUnusableAndTheDataUntouched) {
  StoreFixture f;
  EXPECT_THROW((void)save_app_data(*f.store, [](AppDataSnapshot& s) -> Result<int> {
                 s.settings.search_engine = SearchEngine::google;
                 throw std::runtime_error("x");
               }),
               std::runtime_error);
  EXPECT_EQ(save_app_data(*f.store, add_entry).error(), "应用数据写入锁不可用");
  // The change ran on a copy, with only the write lock held.
  EXPECT_EQ(read_app_settings(*f.store)->search_engine, SearchEngine::bing);
}

TEST(SaveAppData, AFailedWriteLeavesMemoryAndFileAsBefore) {
  StoreFixture f(with_history(1));
  ASSERT_TRUE(store_app_data(f.store->path, f.memory()));
  std::string before = f.file_bytes();
  if (::geteuid() != 0) {
    fs::permissions(f.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(save_app_data(*f.store, add_entry).error(), "Permission denied (os error 13)");
    fs::permissions(f.dir.path(), fs::perms::owner_all);
  } else {
    GTEST_LOG_(INFO) << "running as root: the read-only folder case is left to the full disk below";
  }
  EXPECT_EQ(f.memory(), with_history(1));
  EXPECT_EQ(f.file_bytes(), before);

  // A full disk: a tiny tmpfs holding an older file, filled up.
  TinyTmpfs tmpfs(f.dir / "tiny");
  if (!tmpfs.mounted()) GTEST_SKIP() << "needs root to mount a tiny tmpfs";
  AppDataStore full(f.dir / "tiny" / "app-data.json", with_history(1));
  ASSERT_TRUE(store_app_data(full.path, with_history(1)));
  std::string old_bytes = read_file(full.path).value();
  tmpfs.fill();
  auto r = save_app_data(full, [](AppDataSnapshot& s) -> Result<int> {
    for (int i = 0; i < 400; ++i) s.history.push_back(history_entry("h-x" + std::to_string(i), "https://b.example/"));
    return 1;
  });
  EXPECT_EQ(r.error(), "No space left on device (os error 28)");
  EXPECT_EQ(**lock_app_data(full), with_history(1));
  EXPECT_EQ(read_file(full.path).value(), old_bytes);
  EXPECT_FALSE(fs::exists(temp_path_for(full.path)));
}

TEST(SaveAppData, ALinkAtTheTemporaryNameLeavesTheFileItNamesAlone) {
  StoreFixture f(with_history(1));
  ScratchDir elsewhere;
  const fs::path letter = elsewhere / "letter.txt";
  ASSERT_TRUE(write_file_atomic(letter, "the user's own text"));
  fs::create_symlink(letter, temp_path_for(f.store->path));
  EXPECT_EQ(save_app_data(*f.store, add_entry).value(), 7);
  EXPECT_EQ(read_file(letter).value(), "the user's own text");
  EXPECT_EQ(f.file(), f.memory());
  EXPECT_FALSE(fs::is_symlink(f.store->path));
}

TEST(SaveAppData, ReadersNeverWaitForAWriteAndSeeOnlyWhatIsWritten) {
  StoreFixture f;
  ASSERT_EQ(read_app_settings(*f.store)->search_engine, SearchEngine::bing);
  std::promise<void> changing, release;
  std::thread writer([&] {
    (void)save_app_data(*f.store, [&](AppDataSnapshot& s) -> Result<int> {
      s.settings.search_engine = SearchEngine::google;
      changing.set_value();
      release.get_future().wait();
      return 1;
    });
  });
  changing.get_future().wait();
  // The change works on a copy: a reader is answered at once, with what the
  // file holds, not with a change that is not written yet.
  EXPECT_EQ(read_app_settings(*f.store)->search_engine, SearchEngine::bing);
  // A second change waits for the first one's write and builds on it.
  auto second = std::async(std::launch::async, [&] {
    return save_app_data(*f.store, [&](AppDataSnapshot& s) -> Result<SearchEngine> {
             return s.settings.search_engine;
           }).value();
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(second.get(), SearchEngine::google);
  writer.join();
  EXPECT_EQ(read_app_settings(*f.store)->search_engine, SearchEngine::google);
  EXPECT_TRUE(fs::exists(f.store->path));
}

TEST(SaveAppData, APathWithoutFolderIsRefused) {
  AppDataStore store("app-data.json", {});
  EXPECT_EQ(save_app_data(store, add_entry).error(), "应用数据目录无效");
  EXPECT_TRUE((*lock_app_data(store))->history.empty());
}

TEST(RecordIds, KindTimeAndARisingCounter) {
  std::string a = make_record_id('b');
  std::string b = make_record_id('b');
  std::smatch ma, mb;
  ASSERT_TRUE(std::regex_match(a, ma, std::regex(R"(b-(\d+)-([1-9]\d*))")));
  ASSERT_TRUE(std::regex_match(b, mb, std::regex(R"(b-(\d+)-([1-9]\d*))")));
  EXPECT_LT(std::stoull(ma[2]), std::stoull(mb[2]));
  EXPECT_NE(a, b);
  EXPECT_TRUE(validate_record_id(a));
  // A clash is drawn again.
  int draws = 0;
  std::string c = make_unused_record_id('h', [&](const std::string&) { return ++draws < 3; });
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(c.substr(0, 2), "h-");
}

TEST(HistoryList, PrependAndCap) {
  AppDataSnapshot s = with_history(500);
  add_entry(s).value();
  ASSERT_EQ(s.history.size(), 500u);
  EXPECT_EQ(s.history.front().id, "h-new");
  EXPECT_EQ(s.history.back().id, "h-498");
  s = with_history(499);
  add_entry(s).value();
  EXPECT_EQ(s.history.size(), 500u);
  EXPECT_EQ(s.history.back().id, "h-498");
}

}  // namespace
}  // namespace wispane
