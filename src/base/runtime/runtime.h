#pragma once

// The asynchronous runtime: where tasks, sleeps and blocking waits run, and the
// hook that posts work to the main thread.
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
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "base/runtime/channel.h"
#include "base/runtime/task.h"

namespace wispane {

// Hands a closure to the main thread's event loop. It answers an error text
// when the closure cannot be posted (the closure is then dropped). An installer
// may run the closure inline when called on the main thread itself.
using MainThreadPoster = std::function<Status(Task)>;

// The text of a blocking task that ended without a result: the runtime shut
// down before it ran, or it failed by an exception of an unknown kind.
inline constexpr std::string_view kTaskCancelledText = "task was cancelled";
inline constexpr std::string_view kNoMainThreadText = "主线程不可用";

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

  // Installed by the GUI backend once its event loop exists; tests install a
  // MainThreadQueue. Safe to call from any thread.
  void set_main_thread_poster(MainThreadPoster poster);
  // Posts through the installed hook; kNoMainThreadText when none is installed.
  Status post_to_main_thread(Task task) const;

  // Posts `fn` (which answers a Result) to the main thread and waits for its
  // answer without a time limit. A closure that is dropped unrun answers
  // `dropped_text`; a refused post answers the poster's error. Never call it on
  // the main thread unless the poster runs closures inline there.
  template <typename F>
  std::invoke_result_t<F&> call_on_main(F fn, std::string_view dropped_text);

 protected:
  // Runs a spawned task: one that fails by an exception ends alone (nobody
  // awaits it), and the thread that ran it goes on with the next.
  static void run_spawned(Task& task);

 private:
  mutable std::mutex m_poster_mutex;
  MainThreadPoster m_poster;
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

template <typename F>
std::invoke_result_t<F&> Runtime::call_on_main(F fn, std::string_view dropped_text) {
  using R = std::invoke_result_t<F&>;
  auto [sender, receiver] = make_oneshot<R>();
  Status posted = post_to_main_thread(
      Task([fn = std::move(fn), sender = std::move(sender)]() mutable { sender.send(fn()); }));
  if (!posted) return Error{std::move(posted).error()};
  std::optional<R> reply = receiver.receive();
  if (!reply) return Error{std::string(dropped_text)};
  return std::move(*reply);
}

}  // namespace wispane
