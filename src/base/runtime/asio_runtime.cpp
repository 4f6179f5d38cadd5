/*
 * Runs tasks on two Asio thread pools, one for short work and delayed tasks and one for blocking
 * waits. shutdown() stops and joins both pools, and queued or sleeping tasks are dropped unrun.
 */
#include "base/runtime/asio_runtime.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <thread>

namespace wispane {

struct AsioRuntime::Pools {
  explicit Pools(Threads threads)
      : workers(std::max<size_t>(threads.workers, 1)), blocking(std::max<size_t>(threads.blocking, 1)) {}
  asio::thread_pool workers;
  asio::thread_pool blocking;
};

size_t AsioRuntime::default_worker_count() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4);
}

AsioRuntime::AsioRuntime() : AsioRuntime(Threads{}) {}

AsioRuntime::AsioRuntime(Threads threads) : m_pools(std::make_unique<Pools>(threads)) {}

AsioRuntime::~AsioRuntime() { shutdown(); }

void AsioRuntime::shutdown() {
  if (!m_pools) return;
  // Both pools are stopped before either is joined, so neither join waits while the other pool
  // keeps taking queued work.
  m_pools->workers.stop();
  m_pools->blocking.stop();
  m_pools->workers.join();
  m_pools->blocking.join();
}

void AsioRuntime::spawn(Task task) {
  asio::post(m_pools->workers, [task = std::move(task)]() mutable { run_spawned(task); });
}

void AsioRuntime::spawn_after(Duration delay, Task task) {
  // The timer lives as long as its pending wait, which owns it.
  auto timer = std::make_shared<asio::steady_timer>(m_pools->workers, delay);
  timer->async_wait([timer, task = std::move(task)](const std::error_code& ec) mutable {
    // The task does not run when the wait ends with an error code.
    if (ec) return;  // cancelled by the shutdown
    run_spawned(task);
  });
}

void AsioRuntime::spawn_blocking(Task task) {
  asio::post(m_pools->blocking, [task = std::move(task)]() mutable { run_spawned(task); });
}

}  // namespace wispane
