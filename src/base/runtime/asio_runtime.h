#pragma once

// The real runtime on standalone Asio: an `asio::thread_pool` of workers whose
// sleeps are `asio::steady_timer`s, and a second pool for blocking waits.

#include <cstddef>
#include <memory>

#include "base/runtime/runtime.h"

namespace wispane {

class AsioRuntime final : public Runtime {
 public:
  struct Threads {
    size_t workers = default_worker_count();
    size_t blocking = 2;
  };
  // Between two and four workers: the tasks are short or wait on the main thread.
  static size_t default_worker_count();

  AsioRuntime();
  explicit AsioRuntime(Threads threads);
  // Stops both pools and joins their threads. Tasks still queued or sleeping
  // are dropped unrun (their reply channels then report the drop).
  ~AsioRuntime() override;
  AsioRuntime(const AsioRuntime&) = delete;
  AsioRuntime& operator=(const AsioRuntime&) = delete;

  void spawn(Task task) override;
  void spawn_after(Duration delay, Task task) override;
  void spawn_blocking(Task task) override;

  // What the destructor does, for an exit path that must stop the tasks early.
  void shutdown();

 private:
  struct Pools;
  std::unique_ptr<Pools> m_pools;
};

}  // namespace wispane
