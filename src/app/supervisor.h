#pragma once

// The program runs under a small supervising process of its own, so that an
// end the user did not ask for (a crash, the engine's abort when a web process
// dies before it has said who it is, the kernel's out-of-memory killer) does
// not take every window and the tray away until the user notices: the
// supervisor starts the program again, and the saved windows come back as at
// any start.

#include <chrono>
#include <deque>

namespace wispane {

// How often the program is started again after a crash: at most `limit` times
// within any `window`, so that a program that cannot start at all (it crashes
// at every start) ends after a few tries instead of looping.
class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;
  RestartBudget(int limit, Clock::duration window) : m_limit(limit), m_window(window) {}

  // Takes one restart at `now` when the budget has one left.
  bool take(Clock::time_point now);

 private:
  int m_limit;
  Clock::duration m_window;
  std::deque<Clock::time_point> m_taken;
};

// Whether an end by `signal` is a crash, after which the program is started
// again. Ends the user or the system asks for (SIGTERM, SIGINT, SIGHUP, ...)
// are not; SIGKILL is, for it is how the out-of-memory killer ends a process.
bool is_crash_signal(int signal);

// Forks the supervisor off before anything else of the program runs (no
// thread, no display, no bus yet), and returns in the program's own process;
// the supervisor itself never returns. It passes the signals that end a
// program on to it, ends with the program's own exit status (a quit, a refused
// start, an end the user asked for) and starts it again after a crash, with a
// "PROGRAM_RESTARTED" line on standard error, or says in a
// "PROGRAM_NOT_RESTARTED" line why it does not. A program already under its
// supervisor (it started itself again after an update) is not supervised twice.
void start_supervised();

}  // namespace wispane
