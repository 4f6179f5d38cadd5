#include "platform/updater/program_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;

class ProgramFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("wispane-program-file-" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "bin");
    m_program = m_dir / "bin" / "wispane";
    ASSERT_TRUE(write_file_atomic(m_program, "old program"));
    fs::permissions(m_program, fs::perms(0750));
  }
  void TearDown() override { fs::remove_all(m_dir); }

  size_t entries_in(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

  fs::path m_dir;
  fs::path m_program;
};

TEST_F(ProgramFile, ReplacesTheFileKeepingItsModeAndLeavesNothingBeside) {
  ASSERT_TRUE(replace_program_file(m_program, std::string("new\0program", 11)));
  EXPECT_EQ(*read_file(m_program), std::string("new\0program", 11));
  EXPECT_EQ(fs::status(m_program).permissions(), fs::perms(0750));
  EXPECT_EQ(entries_in(m_dir / "bin"), 1u);
}

TEST_F(ProgramFile, ReplacesTheFileBehindALinkAndKeepsTheLink) {
  fs::path link = m_dir / "wispane-link";
  fs::create_symlink(m_program, link);
  ASSERT_TRUE(replace_program_file(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(*read_file(m_program), "new");
}

TEST_F(ProgramFile, FailsWithoutTouchingAnythingWhenItCannotReplace) {
  struct Case {
    fs::path target;
    std::string error_start;
  } cases[] = {
      {m_dir / "missing", "无法读取已安装程序 " + (m_dir / "missing").string() + "："},
      {m_dir / "bin", "已安装程序不是普通文件："},
      // A folder where even root cannot create files: the install location is
      // not writable.
      {"/proc/version", "无法写入安装位置 /proc："},
  };
  for (const Case& c : cases) {
    std::string before = fs::is_regular_file(c.target) ? *read_file(c.target) : "";
    Status result = replace_program_file(c.target, "new");
    ASSERT_FALSE(result) << c.target;
    EXPECT_TRUE(result.error().starts_with(c.error_start)) << result.error();
    if (fs::is_regular_file(c.target)) {
      EXPECT_EQ(*read_file(c.target), before);
    }
  }
  EXPECT_EQ(entries_in(m_dir / "bin"), 1u);
  EXPECT_EQ(*read_file(m_program), "old program");
}

TEST(RunningProgram, IsThisTestExecutable) {
  auto path = running_program_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->filename(), "updater_tests");
}

}  // namespace
}  // namespace wispane
