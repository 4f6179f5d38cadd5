#pragma once

// The application handle: the one object through which the program reaches
// windows, web views, the main thread, monitors, the pointer, the exit and its
// shared state objects. The GTK backend (platform/gtk) and the fake platform of
// the unit tests (tests/support) implement it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/app_config.h"
#include "platform/geometry.h"
#include "platform/invoke.h"
#include "platform/monitor.h"
#include "platform/state_registry.h"
#include "platform/webview.h"
#include "platform/window.h"

namespace wispane {

// The exit code with which App::restart asks to end; after the event loop has
// wound down the framework starts the program again.
inline constexpr int kRestartExitCode = 0x7fffffff;

// Answered when a closure can no longer reach the main thread (the event loop
// has ended or dropped it).
inline constexpr const char* kMainThreadGoneText = "事件循环已结束";

enum class RunEventKind {
  Ready,          // the event loop runs; delivered once, after set-up
  ExitRequested,  // preventable; `exit_code` is none when the framework asks by itself
  Exit,           // the loop is ending; nothing can stop it
};

struct RunEvent {
  RunEventKind kind = RunEventKind::Ready;
  // ExitRequested: the code of an explicit exit (App::exit, App::restart), or
  // none when the framework asks by itself (its last window is gone).
  std::optional<int> exit_code;

  void prevent_exit() { m_exit_prevented = true; }
  bool exit_prevented() const { return m_exit_prevented; }

 private:
  bool m_exit_prevented = false;
};

// The table of live web views, ordered by label.
using WebViewTable = std::vector<std::pair<std::string, std::shared_ptr<WebView>>>;

class App {
 public:
  virtual ~App() = default;

  virtual const AppConfig& config() const = 0;

  // The per-user data folder: the XDG data folder joined with the identifier.
  // Not created here.
  virtual Result<std::string> app_data_dir() = 0;

  // --- windows and web views -------------------------------------------------
  virtual Result<std::shared_ptr<Window>> create_window(const WindowSettings& settings) = 0;
  // None when no live window or web view has the label.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  virtual std::shared_ptr<WebView> webview(std::string_view label) = 0;
  virtual WebViewTable webviews() = 0;

  // --- threads ---------------------------------------------------------------
  virtual bool is_main_thread() const = 0;
  // Queues `fn` to run on the main thread, even when called there. Fails only
  // when the event loop is gone.
  virtual Status post_to_main(std::function<void()> fn) = 0;

  // Runs `fn` on the main thread: inline when already there, else posted.
  Status run_on_main(std::function<void()> fn) {
    if (is_main_thread()) {
      fn();
      return ok();
    }
    return post_to_main(std::move(fn));
  }

  // Runs `fn` on the main thread and waits for its result (inline when already
  // there). `fn` returns a value or a Result; the answer is a Result either way,
  // failing with kMainThreadGoneText when the closure never ran. Never call it
  // while holding a lock that main-thread code takes.
  template <typename F>
  auto call_on_main(F fn);

  // --- exit ------------------------------------------------------------------
  // Asks the event loop to exit with `code`: raises an ExitRequested run event
  // carrying the code (preventable) and, when not prevented, Exit. Fails when
  // the request cannot be delivered.
  virtual Status exit(int code) = 0;
  // Like exit(kRestartExitCode); after the loop ends the program starts again.
  virtual Status restart() = 0;
  // The framework's clean-up, then the process ends with `code` at once.
  [[noreturn]] virtual void exit_now(int code) = 0;

  // --- monitors and pointer (physical pixels) --------------------------------
  // In the desktop's order; the list may be empty.
  virtual Result<std::vector<Monitor>> monitors() = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::optional<Monitor>> monitor_at(PhysicalPosition point) = 0;
  virtual Result<PhysicalPosition> cursor_position() = 0;

  // --- shared state objects (facilities such as the tray or the global
  // shortcut are registered here too, under their interface type) -----------
  template <typename T>
  bool manage(std::shared_ptr<T> object) { return m_states.manage<T>(std::move(object)); }
  template <typename T, typename... Args>
  bool emplace_state(Args&&... args) { return m_states.emplace<T>(std::forward<Args>(args)...); }
  template <typename T>
  T& state() { return m_states.state<T>(); }
  template <typename T>
  T* try_state() { return m_states.try_state<T>(); }

 private:
  StateRegistry m_states;
};

// The hooks the program installs before the event loop runs. All are called on
// the main thread.
struct AppHooks {
  // Every event of every window, before the window's own handlers.
  std::function<void(App&, Window&, WindowEvent&)> on_window_event;
  // Once, after the declared windows exist and before any page's command is
  // handled. An error ends the program with "Failed to setup app: error
  // encountered during setup hook: <text>".
  std::function<Status(App&)> setup;
  // The command dispatcher (see invoke.h).
  InvokeHandler invoke_handler;
  // Every run event.
  std::function<void(App&, RunEvent&)> on_run_event;
  // A later launch of the program handed over its arguments (argv[0] first) and
  // its working folder, then ended with status 0.
  std::function<void(App&, std::vector<std::string> args, std::string cwd)> on_second_instance;
};

// ---------------------------------------------------------------------------

namespace detail {

template <typename T>
struct AsResult {
  using type = Result<T>;
};
template <typename T>
struct AsResult<Result<T>> {
  using type = Result<T>;
};

// One answer handed from the main thread to a waiting thread. The sender side
// marks the slot closed when it goes away unanswered.
template <typename R>
struct MainCallSlot {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<R> result;
  bool closed = false;
};

template <typename R>
class MainCallSender {
 public:
  explicit MainCallSender(std::shared_ptr<MainCallSlot<R>> slot) : m_slot(std::move(slot)) {}
  MainCallSender(MainCallSender&& other) noexcept = default;
  MainCallSender(const MainCallSender&) = delete;
  MainCallSender& operator=(const MainCallSender&) = delete;
  MainCallSender& operator=(MainCallSender&&) = delete;
  ~MainCallSender() {
    if (m_slot) finish(std::nullopt);
  }
  void send(R value) { finish(std::optional<R>(std::move(value))); }

 private:
  void finish(std::optional<R> value) {
    auto slot = std::move(m_slot);
    {
      std::lock_guard<std::mutex> lock(slot->mutex);
      slot->result = std::move(value);
      slot->closed = true;
    }
    slot->done.notify_all();
  }
  std::shared_ptr<MainCallSlot<R>> m_slot;
};

}  // namespace detail

template <typename F>
auto App::call_on_main(F fn) {
  using Raw = std::invoke_result_t<F&>;
  using R = typename detail::AsResult<Raw>::type;
  auto call = [&fn]() -> R {
    if constexpr (std::is_void_v<Raw>) {
      fn();
      return R{};
    } else {
      return R(fn());
    }
  };
  if (is_main_thread()) return call();

  auto slot = std::make_shared<detail::MainCallSlot<R>>();
  // The closure owns the sender: dropped unrun, it closes the slot empty. `fn`
  // is captured by reference, which is safe because this thread waits below
  // until the closure has run or been dropped.
  auto sender = std::make_shared<detail::MainCallSender<R>>(slot);
  Status posted = post_to_main([sender, call]() mutable { sender->send(call()); });
  sender.reset();
  if (!posted) return R(Error{posted.error()});
  std::unique_lock<std::mutex> lock(slot->mutex);
  slot->done.wait(lock, [&] { return slot->closed; });
  if (!slot->result) return R(Error{kMainThreadGoneText});
  return std::move(*slot->result);
}

}  // namespace wispane
