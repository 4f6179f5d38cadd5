#pragma once

// A runtime for tests: spawned and sleeping tasks wait in a queue ordered by
// their due time on a ManualClock and run on the test's thread when the test
// calls run_due() or advance(). Blocking tasks get real threads, because what
// they wait for usually comes from the test's thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/runtime/runtime.h"

namespace wispane {

class ManualRuntime final : public Runtime {
 public:
  explicit ManualRuntime(ManualClock& clock) : m_clock(clock) {}
  // Joins the blocking threads; queued tasks are dropped unrun.
  ~ManualRuntime() override;
  ManualRuntime(const ManualRuntime&) = delete;
  ManualRuntime& operator=(const ManualRuntime&) = delete;

  void spawn(Task task) override;
  void spawn_after(Duration delay, Task task) override;
  void spawn_blocking(Task task) override;

  // Runs every task due at the clock's time, including those that become due
  // meanwhile; answers how many ran.
  size_t run_due();
  // Moves the clock forward by `d`, stopping at each due time on the way to run
  // what is due then, in due order (ties in spawn order); answers how many ran.
  size_t advance(Duration d);
  // Tasks still queued (sleeping or not yet run).
  size_t pending() const;

 private:
  using Key = std::pair<Duration, uint64_t>;  // due time, spawn order
  bool take_due(Duration limit, Task& out);

  ManualClock& m_clock;
  mutable std::mutex m_mutex;
  std::map<Key, Task> m_queue;
  uint64_t m_sequence = 0;
  std::vector<std::thread> m_blocking;
};

}  // namespace wispane
