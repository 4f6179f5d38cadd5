#include "app/supervisor.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "base/diag.h"

namespace wispane {

namespace {

// Set in the program's own process to the supervisor's pid. The program that
// an update starts again replaces its process image under the same supervisor
// and finds it here; a program started by anything else has another parent.
constexpr const char* kSupervisorVariable = "WISPANE_SUPERVISOR_PID";

constexpr int kRestartLimit = 3;
constexpr auto kRestartWindow = std::chrono::minutes(1);

// The signals by which the user, the session or the system asks a program to
// end: the supervisor passes them on and then ends as the program did.
constexpr int kPassedOn[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

volatile sig_atomic_t g_program = 0;
volatile sig_atomic_t g_end_asked = 0;
// What the signals did before the supervisor took them over (ignored, under
// nohup), given back to the program.
struct sigaction g_previous[std::size(kPassedOn)];

void pass_on(int signal) {
  g_end_asked = 1;
  if (g_program > 0) kill(g_program, signal);
}

sigset_t passed_on_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kPassedOn) sigaddset(&set, s);
  return set;
}

std::string signal_name(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : std::to_string(signal);
}

// Ends the supervisor as the program ended, so that whoever started it reads
// the same status. The program has written any core dump already.
[[noreturn]] void end_like(int status) {
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  const int signal = WTERMSIG(status);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  ::signal(signal, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// In the program's own process, straight after the fork: the supervisor's
// handlers and mask are undone, and the program goes when its supervisor goes
// (a supervisor killed outright must not leave a program nobody watches).
void give_signals_back(const sigset_t& mask) {
  for (size_t i = 0; i < std::size(kPassedOn); ++i) sigaction(kPassedOn[i], &g_previous[i], nullptr);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void become_program(pid_t supervisor, const sigset_t& mask) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != supervisor) _exit(1);
  setenv(kSupervisorVariable, std::to_string(supervisor).c_str(), 1);
  give_signals_back(mask);
}

// Waits for the program's end, passing on the signals meanwhile, and reaps it
// only once no signal can be passed on any more to its pid, which the system
// may then give to another process.
int wait_for_end(pid_t program, const sigset_t& passed_on) {
  siginfo_t info{};
  while (waitid(P_PID, program, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_BLOCK, &passed_on, nullptr);
  g_program = 0;
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

bool RestartBudget::take(Clock::time_point now) {
  while (!m_taken.empty() && now - m_taken.front() >= m_window) m_taken.pop_front();
  if (static_cast<int>(m_taken.size()) >= m_limit) return false;
  m_taken.push_back(now);
  return true;
}

bool is_crash_signal(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
    case SIGKILL:
      return true;
    default:
      return false;
  }
}

void start_supervised() {
  if (const char* supervisor = std::getenv(kSupervisorVariable);
      supervisor && std::strtol(supervisor, nullptr, 10) == getppid())
    return;

  const sigset_t passed_on = passed_on_set();
  sigset_t mask;
  // Blocked from here, so that a signal that comes before the program's pid is
  // known waits for it instead of being lost.
  sigprocmask(SIG_BLOCK, &passed_on, &mask);
  struct sigaction action {};
  action.sa_handler = &pass_on;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kPassedOn); ++i) sigaction(kPassedOn[i], &action, &g_previous[i]);

  const pid_t supervisor = getpid();
  RestartBudget budget(kRestartLimit, kRestartWindow);
  bool first = true;
  for (;;) {
    const pid_t program = fork();
    if (program == 0) {
      become_program(supervisor, mask);
      return;
    }
    if (program < 0) {
      const std::string error = std::strerror(errno);
      if (first) {
        // Without a supervisor the program still runs, as it did before it had one.
        give_signals_back(mask);
        diag("PROGRAM_UNSUPERVISED", error);
        return;
      }
      diag_fields("PROGRAM_NOT_RESTARTED", {{"error", error}});
      _exit(1);
    }
    first = false;
    g_program = program;
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    const int status = wait_for_end(program, passed_on);

    if (WIFEXITED(status) || g_end_asked || !is_crash_signal(WTERMSIG(status))) end_like(status);
    const std::string name = signal_name(WTERMSIG(status));
    if (!budget.take(RestartBudget::Clock::now())) {
      diag_fields("PROGRAM_NOT_RESTARTED",
                  {{"signal", name}, {"restarts_within_a_minute", std::to_string(kRestartLimit)}});
      end_like(status);
    }
    diag_fields("PROGRAM_RESTARTED", {{"signal", name}});
  }
}

}  // namespace wispane
