#include "base/runtime/serial_queue.h"

#include <utility>

namespace wispane {

void SerialQueue::post(Runtime& runtime, Task task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (m_running) return;
    m_running = true;
  }
  // One drain at a time runs the tasks in order; it ends when the queue is empty.
  runtime.spawn(Task([this] { drain(); }));
}

void SerialQueue::drain() {
  for (;;) {
    Task next;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_tasks.empty()) {
        m_running = false;
        m_idle.notify_all();
        return;
      }
      next = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    try {
      next();
    } catch (...) {  // NOLINT(bugprone-empty-catch): nobody awaits a queued task
    }
  }
}

bool SerialQueue::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_idle.wait_for(lock, limit, [this] { return !m_running && m_tasks.empty(); });
}

}  // namespace wispane
