// Kills a process that saves "app-data.json" in a loop with SIGKILL at random
// moments. After every kill the file must parse and hold one complete saved
// state: the last one whose save returned, or the one being written then; and
// loading the folder must take that file, never a leftover temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "base/files.h"
#include "crash_state.h"
#include "storage/codec.h"
#include "storage/load.h"
#include "storage/store.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;

struct HelperRun {
  pid_t pid;
  int out;  // the helper's standard output
};

HelperRun start_helper(const fs::path& dir) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::execl(STORAGE_CRASH_HELPER, STORAGE_CRASH_HELPER, dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// The last sequence number the helper reported as saved, if any.
std::optional<uint64_t> last_acknowledged(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  size_t end = text.rfind('\n');
  if (end == std::string::npos) return std::nullopt;
  size_t start = text.rfind('\n', end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return std::stoull(text.substr(start, end - start));
}

// How long the helper takes from its start to its fifth acknowledged save
// (sanitizer builds start and save much more slowly), so the kills spread over
// start-up and the first few saves alike.
std::chrono::microseconds calibrate(const fs::path& dir) {
  auto start = std::chrono::steady_clock::now();
  HelperRun run = start_helper(dir);
  int lines = 0;
  char c;
  while (lines < 5 && ::read(run.out, &c, 1) == 1)
    if (c == '\n') ++lines;
  auto elapsed = std::chrono::steady_clock::now() - start;
  ::kill(run.pid, SIGKILL);
  ::waitpid(run.pid, nullptr, 0);
  ::close(run.out);
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
}

TEST(StorageCrash, EveryKillLeavesOneCompleteSavedState) {
  char tmpl[] = "/tmp/wispane-crash-XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  fs::path file = dir / "app-data.json";
  // State 0 is on the disk before the first run, so the helper never seeds.
  ASSERT_TRUE(store_app_data(file, crash::crash_state(0)));
  std::mt19937 random(12345);
  std::uniform_int_distribution<int64_t> delay_us(0, calibrate(dir).count());
  // The state the file held before this run (calibration saved a few).
  uint64_t known = crash::crash_state_number(decode_app_data(read_file(file).value()).value()).value();
  int kills = 0, mid_write = 0, with_tmp = 0;
  for (; kills < 220; ++kills) {
    HelperRun run = start_helper(dir);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(::kill(run.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(run.pid, &status, 0), run.pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the helper ended by itself with " << WEXITSTATUS(status);
    std::optional<uint64_t> acked = last_acknowledged(run.out);
    uint64_t floor = acked.value_or(known);

    auto bytes = read_file(file);
    ASSERT_TRUE(bytes) << bytes.error();
    auto decoded = decode_app_data(*bytes);
    ASSERT_TRUE(decoded) << "kill " << kills << ": " << decoded.error();
    auto n = crash::crash_state_number(*decoded);
    ASSERT_TRUE(n);
    ASSERT_TRUE(*n == floor || *n == floor + 1) << "kill " << kills << ": file holds " << *n << ", acknowledged "
                                                << floor;
    ASSERT_EQ(*decoded, crash::crash_state(*n)) << "kill " << kills;
    if (*n == floor + 1 && acked) ++mid_write;
    if (fs::exists(temp_path_for(file))) ++with_tmp;

    // Loading takes the file itself, whatever temporary file was left.
    auto store = load_app_data(dir);
    ASSERT_EQ(**lock_app_data(*store), crash::crash_state(*n));
    known = *n;
  }
  // The kills reached the moments that matter: a save under way whose new
  // state was already in place, and one that left its temporary file behind.
  EXPECT_GT(mid_write, 0);
  EXPECT_GT(with_tmp, 0);
  EXPECT_GT(known, 0u);
  std::printf("kills: %d, states saved: %llu, killed between write and acknowledgement: %d, "
              "temporary file left: %d\n",
              kills, static_cast<unsigned long long>(known), mid_write, with_tmp);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wispane
