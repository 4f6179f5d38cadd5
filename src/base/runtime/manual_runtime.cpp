/*
 * Keeps ordinary tasks in a map keyed by due time and spawn counter and runs them only when the
 * test calls advance or run_due; blocking tasks start their threads at once.
 */
#include "base/runtime/manual_runtime.h"

namespace wispane {

ManualRuntime::~ManualRuntime() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Joined outside the lock, so a blocking task can still call spawn, which takes the mutex,
    // while it is being joined.
    threads.swap(m_blocking);
  }
  for (auto& t : threads) t.join();
}

void ManualRuntime::spawn(Task task) { spawn_after(Duration::zero(), std::move(task)); }

void ManualRuntime::spawn_after(Duration delay, Task task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queue.emplace(Key{m_clock.now() + delay, m_sequence++}, std::move(task));
}

void ManualRuntime::spawn_blocking(Task task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_blocking.emplace_back([task = std::move(task)]() mutable { run_spawned(task); });
}

bool ManualRuntime::take_due(Duration limit, Task& out) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_queue.empty() || m_queue.begin()->first.first > limit) return false;
  auto node = m_queue.extract(m_queue.begin());
  // The clock jumps to the task's due time before the task runs.
  if (node.key().first > m_clock.now()) m_clock.set(node.key().first);
  out = std::move(node.mapped());
  return true;
}

size_t ManualRuntime::run_due() { return advance(Duration::zero()); }

size_t ManualRuntime::advance(Duration d) {
  // Example: with the clock at 0 and tasks due at 5ms and 20ms, advance(10ms) runs the 5ms task
  // with the clock at 5ms, leaves the other task queued, sets the clock to 10ms and answers 1.
  const Duration target = m_clock.now() + d;
  size_t ran = 0;
  Task task;
  while (take_due(target, task)) {
    run_spawned(task);
    task = Task();
    ++ran;
  }
  m_clock.set(target);
  return ran;
}

size_t ManualRuntime::pending() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.size();
}

}  // namespace wispane
