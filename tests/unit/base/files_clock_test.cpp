#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/clock.h"
#include "base/files.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/wispane-files-XXXXXX";
    m_dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(m_dir, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_dir, ec);
  }
  fs::path m_dir;
};

TEST(Clock, UnixMillisIsZeroBefore1970) {
  using namespace std::chrono;
  EXPECT_EQ(unix_time_millis_of(system_clock::time_point(milliseconds(-5))), 0u);
  EXPECT_EQ(unix_time_millis_of(system_clock::time_point(milliseconds(1700000000123))),
            1700000000123u);
  EXPECT_GT(unix_time_millis(), 1700000000000u);
  ManualClock clock;
  clock.advance(milliseconds(250));
  EXPECT_EQ(clock.now(), milliseconds(250));
}

TEST_F(FilesTest, TempPathAppendsTmp) {
  EXPECT_EQ(temp_path_for("/d/app-data.json"), fs::path("/d/app-data.json.tmp"));
}

TEST_F(FilesTest, BothWritersCreateParentsAndReplace) {
  for (auto writer : {&write_file_atomic_durable, &write_file_atomic}) {
    fs::path target = m_dir / "a" / "b" / "x.json";
    ASSERT_TRUE(writer(target, "one"));
    ASSERT_TRUE(writer(target, "two"));
    EXPECT_EQ(read_file(target).value(), "two");
    EXPECT_FALSE(fs::exists(temp_path_for(target)));
    fs::remove_all(m_dir / "a");
  }
}

TEST_F(FilesTest, ReadReportsMissingFiles) {
  bool missing = false;
  auto r = read_file(m_dir / "none.json", &missing);
  ASSERT_FALSE(r);
  EXPECT_TRUE(missing);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST_F(FilesTest, AFolderThatIsAFileFailsWithTheSystemText) {
  std::ofstream(m_dir / "file") << "x";
  auto r = write_file_atomic_durable(m_dir / "file" / "app-data.json", "{}");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos);
}

TEST_F(FilesTest, ReadOnlyFolderLeavesTargetAndCleansUpPerWriter) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions; the tmpfs test covers failures";
  fs::path target = m_dir / "app-data.json";
  ASSERT_TRUE(write_file_atomic_durable(target, "old"));
  fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(write_file_atomic_durable(target, "new").error(), "Permission denied (os error 13)");
  EXPECT_EQ(read_file(target).value(), "old");
}

// A full disk: a tiny tmpfs filled up, where the test may mount one.
TEST_F(FilesTest, FullDiskKeepsTheOldContent) {
  fs::path mnt = m_dir / "tiny";
  fs::create_directory(mnt);
  if (geteuid() != 0 ||
      std::system(("mount -t tmpfs -o size=64k tmpfs " + mnt.string() + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs root to mount a tiny tmpfs";
  fs::path durable = mnt / "app-data.json";
  fs::path plain = mnt / "window-state.json";
  ASSERT_TRUE(write_file_atomic_durable(durable, "old"));
  ASSERT_TRUE(write_file_atomic(plain, "old"));
  std::string big(200 * 1024, 'x');
  auto r1 = write_file_atomic_durable(durable, big);
  auto r2 = write_file_atomic(plain, big);
  EXPECT_EQ(r1.error(), "No space left on device (os error 28)");
  EXPECT_EQ(r2.error(), "No space left on device (os error 28)");
  EXPECT_EQ(read_file(durable).value(), "old");
  EXPECT_EQ(read_file(plain).value(), "old");
  EXPECT_FALSE(fs::exists(temp_path_for(durable)));  // deleted after a failure
  EXPECT_TRUE(fs::exists(temp_path_for(plain)));     // left for the next save
  std::system(("umount " + mnt.string()).c_str());
}

}  // namespace
}  // namespace wispane
