#pragma once

// The asynchronous runtime: where tasks, sleeps and blocking waits run. Work
// for the main thread goes through the application handle (App::call_on_main),
// which owns the event loop; the runtime knows nothing of it.
//
// `Runtime` is the interface the subsystems use. `AsioRuntime` (asio_runtime.h)
// is the real one: a worker pool, timers, a separate pool for blocking waits.
// `ManualRuntime` (manual_runtime.h) runs tasks on the test's thread when a
// test advances its `ManualClock`, so debounce and polling logic is tested
// without real sleeps.
//
// Spawned tasks are never awaited; a task that needs an answer carries the
// sending end of a channel (channel.h).

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "base/runtime/channel.h"
#include "base/runtime/task.h"

namespace wispane {

// The text of a blocking task that ended without a result: the runtime shut
// down before it ran, or it failed by an exception of an unknown kind.
inline constexpr std::string_view kTaskCancelledText = "task was cancelled";

class Runtime {
 public:
  using Duration = std::chrono::nanoseconds;

  virtual ~Runtime() = default;

  // Runs the task on a worker, soon.
  virtual void spawn(Task task) = 0;
  // Runs the task on a worker once `delay` has passed (a sleep, then the work).
  virtual void spawn_after(Duration delay, Task task) = 0;
  // Runs the task on a thread set aside for blocking waits, so a long wait
  // never holds up the workers.
  virtual void spawn_blocking(Task task) = 0;

  // Runs `fn` on the blocking threads and waits for its value. The error is the
  // task's failure: the text of an exception that left `fn`, or
  // kTaskCancelledText when it never ran.
  template <typename F>
  Result<std::invoke_result_t<F&>> run_blocking(F fn);

 protected:
  // Runs a spawned task: one that fails by an exception ends alone (nobody
  // awaits it), and the thread that ran it goes on with the next.
  static void run_spawned(Task& task);
};

template <typename F>
Result<std::invoke_result_t<F&>> Runtime::run_blocking(F fn) {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<R>, "run_blocking needs a value; answer Status for none");
  auto [sender, receiver] = make_oneshot<Result<R>>();
  spawn_blocking(Task([fn = std::move(fn), sender = std::move(sender)]() mutable {
    try {
      sender.send(Result<R>(fn()));
    } catch (const std::exception& e) {
      sender.send(Result<R>(Error{e.what()}));
    } catch (...) {
      sender.send(Result<R>(Error{std::string(kTaskCancelledText)}));
    }
  }));
  std::optional<Result<R>> outcome = receiver.receive();
  if (!outcome) return Error{std::string(kTaskCancelledText)};
  return std::move(*outcome);
}

}  // namespace wispane
