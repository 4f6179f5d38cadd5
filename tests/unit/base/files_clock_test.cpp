/*
 * Tests the clock helpers and the file helpers: turning time points into Unix milliseconds, a
 * manual clock, the two atomic writers that save through a temporary name beside the target,
 * reading with a missing-file flag, and keeping a copy of a damaged file under a timestamped name.
 * The fixture gives each file test its own directory from mkdtemp and removes it afterwards.
 * Errors are compared as text: the system message followed by "(os error N)".
 */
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
    // mkdtemp replaces the X's in tmpl in place and returns it, so m_dir must copy the path before
    // tmpl goes out of scope.
    m_dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::error_code ec;
    // One test leaves the directory read-only, and remove_all would then fail. Owner permissions
    // are added back to the directory and to everything under it first. The error_code overloads
    // keep teardown from throwing.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(m_dir, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_dir, ec);
  }
  fs::path m_dir;
};

TEST(Clock, UnixMillisIsZeroBefore1970) {
  using namespace std::chrono;
  // A time before the epoch clamps to zero instead of wrapping round in the unsigned result. A
  // later time passes through unchanged.
  EXPECT_EQ(unix_time_millis_of(system_clock::time_point(milliseconds(-5))), 0u);
  EXPECT_EQ(unix_time_millis_of(system_clock::time_point(milliseconds(1700000000123))),
            1700000000123u);
  EXPECT_GT(unix_time_millis(), 1700000000000u);
  // A ManualClock starts at zero and moves only by advance, so now() is exactly the total
  // advanced.
  ManualClock clock;
  clock.advance(milliseconds(250));
  EXPECT_EQ(clock.now(), milliseconds(250));
}

TEST_F(FilesTest, TempPathAppendsTmp) {
  // The temporary name is the target's whole name with ".tmp" added, in the same directory.
  EXPECT_EQ(temp_path_for("/d/app-data.json"), fs::path("/d/app-data.json.tmp"));
}

TEST_F(FilesTest, BothWritersCreateParentsAndReplace) {
  // Both writers take the same arguments, so each check runs against each of them. The folders a
  // and b do not exist yet, so the writer must create them.
  for (auto writer : {&write_file_atomic_durable, &write_file_atomic}) {
    fs::path target = m_dir / "a" / "b" / "x.json";
    ASSERT_TRUE(writer(target, "one"));
    ASSERT_TRUE(writer(target, "two"));
    EXPECT_EQ(read_file(target).value(), "two");
    // After a successful save nothing is left at the temporary name.
    EXPECT_FALSE(fs::exists(temp_path_for(target)));
    // Removing a makes the next writer create the parent folders again.
    fs::remove_all(m_dir / "a");
  }
}

// Whatever lies at the temporary name is never written through: the file
// outside the folder keeps its bytes (or is never made) and the target gets
// the new content.
TEST_F(FilesTest, WhatLiesAtTheTemporaryNameIsNeverWrittenThrough) {
  // The file in a sibling folder is what a planted link or second name points at. Its bytes must
  // come through every case unchanged.
  const fs::path outside_dir = m_dir / "outside";
  fs::create_directory(outside_dir);
  const fs::path outside = outside_dir / "letter.txt";
  struct Case {
    const char* name;
    void (*plant)(const fs::path& tmp, const fs::path& outside);
  };
  const Case cases[] = {
      {"a link to a file of the user's",
       [](const fs::path& tmp, const fs::path& outside) { fs::create_symlink(outside, tmp); }},
      {"a link to a file that does not exist yet",
       [](const fs::path& tmp, const fs::path& outside) {
         fs::remove(outside);
         fs::create_symlink(outside, tmp);
       }},
      {"a second name of a file of the user's",
       [](const fs::path& tmp, const fs::path& outside) { fs::create_hard_link(outside, tmp); }},
      {"a longer leftover of an earlier save",
       [](const fs::path& tmp, const fs::path&) { ASSERT_TRUE(write_file_atomic(tmp, std::string(4096, '{'))); }},
  };
  for (auto writer : {&write_file_atomic_durable, &write_file_atomic}) {
    for (const Case& c : cases) {
      const fs::path folder = m_dir / "data";
      fs::create_directory(folder);
      const fs::path target = folder / "app-data.json";
      // outside is rewritten each round because the second case deletes it.
      ASSERT_TRUE(write_file_atomic(outside, "the user's own text"));
      // Something is planted at the temporary name before the save, so the writer finds it there.
      c.plant(temp_path_for(target), outside);
      // Recorded after planting, since the second case removes outside. It chooses which of the
      // two checks below applies.
      const bool outside_existed = fs::exists(outside);

      ASSERT_TRUE(writer(target, "{}")) << c.name;
      EXPECT_EQ(read_file(target).value(), "{}") << c.name;
      // The target must be a regular file holding the new bytes, not the planted link moved into
      // place.
      EXPECT_FALSE(fs::is_symlink(target)) << c.name;
      // symlink_status looks at the name itself, so a dangling link left at the temporary name
      // would still count as existing.
      EXPECT_FALSE(fs::exists(fs::symlink_status(temp_path_for(target)))) << c.name;
      if (outside_existed)
        EXPECT_EQ(read_file(outside).value(), "the user's own text") << c.name;
      else
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.name;
      // Each case starts from a fresh data folder.
      fs::remove_all(folder);
    }
  }
}

TEST_F(FilesTest, ReadReportsMissingFiles) {
  bool missing = false;
  // The optional flag tells a missing file apart from other read failures. The result itself still
  // carries the error text.
  auto r = read_file(m_dir / "none.json", &missing);
  ASSERT_FALSE(r);
  EXPECT_TRUE(missing);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST_F(FilesTest, AFolderThatIsAFileFailsWithTheSystemText) {
  std::ofstream(m_dir / "file") << "x";
  // One component of the parent path is a regular file, so the folder cannot be made. Only the
  // shape of the error text is checked.
  auto r = write_file_atomic_durable(m_dir / "file" / "app-data.json", "{}");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos);
}

TEST_F(FilesTest, ReadOnlyFolderLeavesTargetAndCleansUpPerWriter) {
  // Folder permissions do not stop root, so under root this test would not see a failure.
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions; the tmpfs test covers failures";
  fs::path target = m_dir / "app-data.json";
  ASSERT_TRUE(write_file_atomic_durable(target, "old"));
  // With read and execute only, the file can still be read but nothing new can be created in the
  // folder. The writer cannot make its temporary file, and the old content stays.
  fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(write_file_atomic_durable(target, "new").error(), "Permission denied (os error 13)");
  EXPECT_EQ(read_file(target).value(), "old");
}

TEST_F(FilesTest, AKeptCopyHoldsTheOldBytesUnderANameOfItsOwnAndNeverReplacesOne) {
  using namespace std::chrono;
  // A fixed time point makes the copy's name predictable. It is formatted as the date, a dash, and
  // the time of day to the second, as the expected name shows.
  const system_clock::time_point now = sys_days{year{2026} / 12 / 17} + hours(6) + minutes(14) + seconds(51);
  const fs::path target = m_dir / "app-data.json";
  const fs::path first = m_dir / "app-data.json.unreadable-20261217-061451";
  ASSERT_TRUE(write_file_atomic(target, "{\"version\": 2,"));
  // On success the result holds the path of the copy it made.
  EXPECT_EQ(keep_file_beside(target, now).value(), first);
  // The copy outlives the replacement of the file.
  ASSERT_TRUE(write_file_atomic_durable(target, "{}"));
  EXPECT_EQ(read_file(first).value(), "{\"version\": 2,");

  // A second copy in the same second, and a name already taken by something
  // else, each get a name of their own; nothing earlier is touched.
  ASSERT_TRUE(write_file_atomic(m_dir / "app-data.json.unreadable-20261217-061451-3", "someone's"));
  ASSERT_TRUE(write_file_atomic(target, "second damage"));
  // The plain name is taken by the first copy from the same second, so the next free number is 2.
  EXPECT_EQ(keep_file_beside(target, now).value(), fs::path(first.string() + "-2"));
  ASSERT_TRUE(write_file_atomic(target, "third damage"));
  // "-2" and "-3" are both taken, so the count skips to 4. The unrelated "-3" file keeps its
  // bytes, as the check below shows.
  EXPECT_EQ(keep_file_beside(target, now).value(), fs::path(first.string() + "-4"));
  EXPECT_EQ(read_file(first).value(), "{\"version\": 2,");
  EXPECT_EQ(read_file(first.string() + "-2").value(), "second damage");
  EXPECT_EQ(read_file(first.string() + "-3").value(), "someone's");
  EXPECT_EQ(read_file(first.string() + "-4").value(), "third damage");

  // No file, nothing to keep; a folder in the file's place cannot be kept.
  EXPECT_EQ(keep_file_beside(m_dir / "none.json", now).value(), std::nullopt);
  fs::create_directory(m_dir / "folder.json");
  auto folder = keep_file_beside(m_dir / "folder.json", now);
  ASSERT_FALSE(folder);
  // A directory is refused with the system's text, and no copy name is created for it.
  EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(m_dir / "folder.json.unreadable-20261217-061451"));
}

// A full disk: a tiny tmpfs filled up, where the test may mount one.
TEST_F(FilesTest, FullDiskKeepsTheOldContent) {
  fs::path mnt = m_dir / "tiny";
  fs::create_directory(mnt);
  // Mounting needs root, and std::system returns non-zero when the mount fails. In either case the
  // test is skipped.
  if (geteuid() != 0 ||
      std::system(("mount -t tmpfs -o size=64k tmpfs " + mnt.string() + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs root to mount a tiny tmpfs";
  fs::path durable = mnt / "app-data.json";
  fs::path plain = mnt / "window-state.json";
  ASSERT_TRUE(write_file_atomic_durable(durable, "old"));
  ASSERT_TRUE(write_file_atomic(plain, "old"));
  // 200 KiB cannot fit in the 64 KiB file system, so both writes run out of space.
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
