/*
 * Holds closures posted from any thread until the owning thread runs them. All state lives in a
 * State shared by the queue and every poster it hands out, so a poster keeps working after the
 * queue is destroyed and then answers with kNoMainThreadText. run_pending and run_next_batch take
 * one task at a time under the mutex and run it unlocked, so a running task may post more and
 * those run in the same call.
 */
#include "base/runtime/main_thread_queue.h"

#include <condition_variable>

namespace wispane {

struct MainThreadQueue::State {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<Task> queue;
  std::string refusal;
  bool closed = false;
};

MainThreadQueue::MainThreadQueue() : m_state(std::make_shared<State>()) {}

MainThreadQueue::~MainThreadQueue() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Set under the lock, so every post that takes the mutex afterwards sees it and refuses.
    m_state->closed = true;
    dropped.swap(m_state->queue);
  }
  // `dropped` goes out of scope outside the lock: dropping a task may wake a
  // thread that posts again.
}

MainThreadPoster MainThreadQueue::poster() const {
  return [state = m_state](Task task) -> Status {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->closed) return Error{std::string(kNoMainThreadText)};
      if (!state->refusal.empty()) return Error{state->refusal};
      state->queue.push_back(std::move(task));
    }
    state->posted.notify_all();
    return ok();
  };
}

size_t MainThreadQueue::run_pending() {
  size_t ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      if (m_state->queue.empty()) return ran;
      task = std::move(m_state->queue.front());
      m_state->queue.pop_front();
    }
    task();
    ++ran;
  }
}

size_t MainThreadQueue::run_next_batch() {
  {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // The predicate returns at once when tasks are already queued, and it skips spurious wakeups.
    m_state->posted.wait(lock, [&] { return !m_state->queue.empty(); });
  }
  return run_pending();
}

void MainThreadQueue::drop_pending() {
  // Declared before the lock, so the dropped tasks are destroyed after the mutex is released.
  std::deque<Task> dropped;
  std::lock_guard<std::mutex> lock(m_state->mutex);
  dropped.swap(m_state->queue);
}

void MainThreadQueue::refuse_with(std::string text) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->refusal = std::move(text);
}

size_t MainThreadQueue::size() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->queue.size();
}

}  // namespace wispane
