#pragma once

// Tasks that must run one at a time and in the order they were posted, on the
// runtime's workers: the writes of one file, for example, where a later change
// must never reach the disk before an earlier one. No thread is held while the
// queue is empty.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/runtime/runtime.h"
#include "base/runtime/task.h"

namespace wispane {

class SerialQueue {
 public:
  SerialQueue() = default;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Queues the task; it runs on `runtime` after every task posted before it has
  // ended. A task that fails by an exception ends alone and the next one runs.
  void post(Runtime& runtime, Task task);

  // Waits until every task posted so far has ended, or `limit` has passed;
  // answers whether the queue ran empty.
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  void drain();

  std::mutex m_mutex;
  std::condition_variable m_idle;
  std::deque<Task> m_tasks;
  bool m_running = false;
};

}  // namespace wispane
