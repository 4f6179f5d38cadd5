#pragma once

// The application handle: the one object through which the program reaches
// windows, web views, the main thread, monitors, the pointer, the exit and its
// shared state objects. The GTK backend (platform/gtk) and the fake platform of
// the unit tests (tests/support) implement it.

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
#include "base/runtime/channel.h"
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

  // Runs `fn` on the main thread and waits for its result, without a time
  // limit (inline when already there). `fn` returns a value or a Result; the
  // answer is a Result either way: the poster's error when the closure cannot be
  // posted, `dropped_text` when the loop drops it unrun. This is the one way a
  // worker waits for the main thread; never call it while holding a lock that
  // main-thread code takes.
  template <typename F>
  auto call_on_main(F fn, std::string_view dropped_text = kMainThreadGoneText);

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
  // The process was asked to end (SIGTERM, SIGINT or SIGHUP: a logout, Ctrl+C
  // in a terminal, its terminal closed). Called once the program has started;
  // one that arrives during the start is handed on when the start is done.
  std::function<void(App&)> on_quit_signal;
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

}  // namespace detail

template <typename F>
auto App::call_on_main(F fn, std::string_view dropped_text) {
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

  auto [sender, receiver] = make_oneshot<R>();
  // The loop's queue copies closures and the sender is move-only, so it travels
  // in a shared box; dropped unrun, the box closes the channel empty. `fn` is
  // captured by reference, which is safe because this thread waits below until
  // the closure has run or been dropped.
  auto box = std::make_shared<OneShotSender<R>>(std::move(sender));
  Status posted = post_to_main([box, call]() mutable { box->send(call()); });
  box.reset();
  if (!posted) return R(Error{posted.error()});
  std::optional<R> reply = receiver.receive();
  if (!reply) return R(Error{std::string(dropped_text)});
  return std::move(*reply);
}

}  // namespace wispane
