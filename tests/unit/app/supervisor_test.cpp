#include "app/supervisor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/diag.h"
#include "temp_folder.h"

namespace wispane {
namespace {

using namespace std::chrono_literals;

TEST(RestartBudget, AllowsThreeRestartsInAnyMinute) {
  RestartBudget budget(3, 60s);
  const RestartBudget::Clock::time_point t0{};
  EXPECT_TRUE(budget.take(t0));
  EXPECT_TRUE(budget.take(t0 + 10s));
  EXPECT_TRUE(budget.take(t0 + 20s));
  EXPECT_FALSE(budget.take(t0 + 59s)) << "a fourth within the minute";
  EXPECT_TRUE(budget.take(t0 + 60s)) << "the first has left the minute";
  EXPECT_FALSE(budget.take(t0 + 61s)) << "the refused one took nothing, the others still count";
  EXPECT_TRUE(budget.take(t0 + 200s));
}

// The program under the supervisor, as a script of what each start does.
struct Supervised {
  int status = 0;                  // the supervisor's own end, as waitpid reads it
  std::vector<std::string> starts;  // one line per start of the program: "<pid> <ppid>"
  std::string err;                 // the supervisor's standard error
};

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void note(const std::filesystem::path& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const std::string text = line + "\n";
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

[[noreturn]] void die_by(int signal) {
  // Past any handler of the test runner's (a sanitizer's, for SIGSEGV).
  ::signal(signal, SIG_DFL);
  raise(signal);
  _exit(99);
}

// Starts a process that is started as the program is, then does `script[n]`
// at its n-th start: "exit:<code>", "trap", "segv", "kill", "term", "wait" (until
// a signal ends it), "again" (runs the supervisor's start once more, as the
// program started anew by an update does, then exits 0). `while_running` gets
// the supervisor's pid once the first start is noted.
Supervised supervise(const std::vector<std::string>& script,
                      void (*while_running)(pid_t, const TempFolder&) = nullptr) {
  TempFolder folder;
  const auto starts = folder.path() / "starts";
  const auto err = folder.path() / "stderr";
  const pid_t launched = fork();
  if (launched == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    set_diagnostic_sink_for_testing(nullptr, nullptr);
    start_supervised();
    const size_t n = lines_of(starts).size();
    note(starts, std::to_string(getpid()) + " " + std::to_string(getppid()));
    const std::string step = n < script.size() ? script[n] : "exit:98";
    if (step.rfind("exit:", 0) == 0) _exit(std::stoi(step.substr(5)));
    if (step == "trap") die_by(SIGTRAP);
    if (step == "segv") die_by(SIGSEGV);
    if (step == "kill") die_by(SIGKILL);
    if (step == "term") die_by(SIGTERM);
    if (step == "again") {
      start_supervised();
      note(starts, std::to_string(getpid()) + " " + std::to_string(getppid()));
      _exit(0);
    }
    for (;;) pause();
  }
  if (while_running) {
    for (int i = 0; i < 500 && lines_of(starts).empty(); ++i) std::this_thread::sleep_for(10ms);
    while_running(launched, folder);
  }
  Supervised run;
  waitpid(launched, &run.status, 0);
  run.starts = lines_of(starts);
  run.err = text_of(err);
  return run;
}

int exit_code(const Supervised& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }
int end_signal(const Supervised& run) { return WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0; }

TEST(Supervisor, StartsTheProgramAgainAfterACrashAndEndsWithItsQuit) {
  for (const auto& [crash, name] :
       {std::pair{"trap", "SIGTRAP"}, std::pair{"segv", "SIGSEGV"}, std::pair{"kill", "SIGKILL"}}) {
    SCOPED_TRACE(crash);
    const Supervised run = supervise({crash, "exit:0"});
    EXPECT_EQ(exit_code(run), 0);
    ASSERT_EQ(run.starts.size(), 2u);
    EXPECT_NE(run.starts[0], run.starts[1]) << "a new process";
    EXPECT_EQ(run.starts[0].substr(run.starts[0].find(' ')), run.starts[1].substr(run.starts[1].find(' ')))
        << "under the same supervisor";
    EXPECT_EQ(run.err, std::string("PROGRAM_RESTARTED signal=") + name + "\n");
  }
}

TEST(Supervisor, PassesOnTheProgramsOwnEndsUntouched) {
  // A refused start, a quit with a code, an end by a signal that is no crash.
  const Supervised refused = supervise({"exit:101"});
  EXPECT_EQ(exit_code(refused), 101);
  const Supervised failed = supervise({"exit:1"});
  EXPECT_EQ(exit_code(failed), 1);
  const Supervised terminated = supervise({"term"});
  EXPECT_EQ(end_signal(terminated), SIGTERM);
  for (const Supervised* run : {&refused, &failed, &terminated}) {
    EXPECT_EQ(run->starts.size(), 1u);
    EXPECT_EQ(run->err, "");
  }
}

TEST(Supervisor, GivesUpAfterThreeRestartsWithinAMinute) {
  const Supervised run = supervise({"segv", "trap", "segv", "segv", "exit:0"});
  EXPECT_EQ(end_signal(run), SIGSEGV) << "ends as the program's last crash";
  EXPECT_EQ(run.starts.size(), 4u);
  EXPECT_EQ(run.err,
            "PROGRAM_RESTARTED signal=SIGSEGV\nPROGRAM_RESTARTED signal=SIGTRAP\nPROGRAM_RESTARTED signal=SIGSEGV\n"
            "PROGRAM_NOT_RESTARTED signal=SIGSEGV restarts_within_a_minute=3\n");
}

TEST(Supervisor, PassesAskedEndsOnAndDoesNotRestart) {
  const Supervised run =
      supervise({"wait", "exit:0"}, [](pid_t supervisor, const TempFolder&) { kill(supervisor, SIGTERM); });
  EXPECT_EQ(end_signal(run), SIGTERM);
  EXPECT_EQ(run.starts.size(), 1u);
  EXPECT_EQ(run.err, "");
}

TEST(Supervisor, TheProgramGoesWithAKilledSupervisor) {
  static pid_t program = 0;
  const Supervised run = supervise({"wait"}, [](pid_t supervisor, const TempFolder& folder) {
    program = std::stoi(lines_of(folder.path() / "starts").at(0));
    kill(supervisor, SIGKILL);
  });
  EXPECT_EQ(end_signal(run), SIGKILL);
  // Reparented and reaped elsewhere: gone, or a zombie, within a few seconds.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    const std::string stat = text_of("/proc/" + std::to_string(program) + "/stat");
    gone = stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z";
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

TEST(Supervisor, AProgramStartedAgainInItsOwnProcessIsNotSupervisedTwice) {
  const Supervised run = supervise({"again"});
  EXPECT_EQ(exit_code(run), 0);
  ASSERT_EQ(run.starts.size(), 2u);
  EXPECT_EQ(run.starts[0], run.starts[1]) << "the same process under the same supervisor";
}

}  // namespace
}  // namespace wispane
