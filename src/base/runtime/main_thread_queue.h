#pragma once

// A stand-in for the main thread's event loop in tests: posted closures wait in
// a queue until the test runs them on its own thread.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "base/runtime/runtime.h"

namespace wispane {

class MainThreadQueue {
 public:
  MainThreadQueue();

  // A poster for Runtime::set_main_thread_poster. It shares the queue, so it
  // stays valid after this object is gone (it then refuses closures).
  MainThreadPoster poster() const;

  // Runs the queued closures, and those they post, on the calling thread;
  // answers how many ran.
  size_t run_pending();
  // Waits until a closure is queued (posted by another thread), then runs the
  // queue as run_pending() does.
  size_t run_next_batch();
  // Drops the queued closures unrun, as an event loop that ended would.
  void drop_pending();
  // While `text` is set, posting fails with it.
  void refuse_with(std::string text);
  size_t size() const;

  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace wispane
