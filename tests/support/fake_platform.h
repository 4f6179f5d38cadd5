#pragma once

// The fake platform: the framework interface in memory, for unit tests. Windows
// and web views keep their positions, sizes, visibility, focus, zoom and URLs;
// a test sets the monitors and the pointer, injects failures ("the next
// set_outer_position fails with X"), drains the main-thread queue and drives the
// clock. Nothing here emits events by itself except the ones a real backend
// emits synchronously (Destroyed during destroy, the exit request after the
// last window is gone); a test raises the others with emit().
//
// The thread that creates the FakeApp counts as the main thread. Fake objects
// guard their state with a mutex, so workers may call them directly.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/app.h"
#include "platform/press_record.h"

namespace wispane::fake {

// Per-object failure injection: the next call of the named operation fails
// with the text (and consumes the entry). Names are the operation's method name.
class FailurePlan {
 public:
  void fail_next(std::string operation, std::string text);
  void fail_always(std::string operation, std::string text);
  void clear();
  // The injected failure for `operation`, if any.
  std::optional<std::string> take(const std::string& operation);

 private:
  std::mutex m_mutex;
  std::multimap<std::string, std::string> m_next;
  std::map<std::string, std::string> m_always;
};

class FakeApp;

class FakeWebView final : public WebView {
 public:
  FakeWebView(FakeApp& app, WebViewSettings settings, std::string window_label, LogicalPosition position,
              LogicalSize size);

  const std::string& label() const override { return m_label; }
  const std::string& window_label() const override { return m_window_label; }
  WebViewKind kind() const override { return m_kind; }

  Result<std::string> url() override;
  Status navigate(const std::string& url) override;
  Status reload() override;
  Status eval(const std::string& script) override;
  Status set_zoom(double factor) override;
  Result<double> zoom() override;
  Status set_position(LogicalPosition position) override;
  Status set_size(LogicalSize size) override;
  Result<LogicalPosition> position() override;
  Result<LogicalSize> size() override;
  Status close() override;
  Status set_background_transparent() override;
  Result<double> set_view_opacity(double opacity) override;
  Status set_see_through(bool on) override;
  Result<bool> can_go_back() override;
  Result<bool> can_go_forward() override;
  Status go_back() override;
  Status go_forward() override;
  Status clear_all_browsing_data(std::function<void(Status)> on_done) override;
  PressRecord& presses() override { return m_presses; }

  // --- test side ---
  // A press of the user's in the page shown, at the app's clock's time. The
  // fake reports to its PressRecord what a backend reports: the asks of the
  // operations above and these presses; a test reports loads and pages there
  // itself (presses().note_page_shown(), ...).
  void press();
  // Asks the installed on_user_action, as a backend does before it acts.
  bool request_user_action(const UserActionRequest& request);
  FailurePlan& failures() { return m_failures; }
  std::vector<std::string> scripts();  // every script evaluated, in order
  int reload_count();
  bool closed();
  bool background_transparent();
  // Makes the view draw opacity itself (as a backend without compositing does).
  void draw_opacity_in_view(bool on);
  double view_opacity();
  bool see_through();
  bool invisible() const { return m_invisible; }
  bool shows_through() const { return m_shows_through; }
  // The history list and the index of the current entry.
  std::vector<std::string> history();
  // Sets the URL as a page itself would (a redirect), without a history entry.
  void set_current_url(std::string url);
  // Completes the pending data clearings with `outcome` (main thread). Answers
  // how many were pending.
  size_t complete_clear_data(Status outcome);
  size_t pending_clear_data();
  // Runs the installed handlers as the engine would.
  NavigationDecision request_navigation(const std::string& url);
  void request_new_window(const std::string& url);
  void emit_page_load(PageLoadKind kind, const std::string& url);
  void emit_page_load(const PageLoadEvent& event);
  void emit_title(const std::string& title);
  void end_process(WebProcessEnd end);
  void mark_closed_by_window();

 private:
  Status check(const char* operation);

  FakeApp& m_app;
  const std::string m_label;
  const std::string m_window_label;
  const WebViewKind m_kind;
  WebViewHandlers m_handlers;
  FailurePlan m_failures;
  std::mutex m_mutex;
  std::vector<std::string> m_history;
  size_t m_history_index = 0;
  std::string m_url;
  double m_zoom = 1.0;
  LogicalPosition m_position;
  LogicalSize m_size;
  std::vector<std::string> m_scripts;
  int m_reloads = 0;
  bool m_closed = false;
  bool m_transparent = false;
  bool m_opacity_in_view = false;
  double m_view_opacity = 1.0;
  bool m_see_through = false;
  const bool m_invisible;
  const bool m_shows_through;
  PressRecord m_presses;
  std::vector<std::function<void(Status)>> m_clear_callbacks;
};

class FakeWindow final : public Window {
 public:
  FakeWindow(FakeApp& app, WindowSettings settings, PhysicalPosition position, PhysicalSize inner,
             double scale);

  const std::string& label() const override { return m_label; }
  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status set_focus() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_full_screen() override;
  Status destroy() override;
  Status set_title(const std::string& title) override;
  Result<std::string> title() override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalSize> outer_size() override;
  Result<double> scale_factor() override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_outer_position(PhysicalPosition position) override;
  Status set_always_on_top(bool on_top) override;
  Result<bool> is_always_on_top() override;
  Status start_move_drag() override;
  Status start_resize_drag(ResizeDirection direction) override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::shared_ptr<WebView>> add_child(WebViewSettings settings, LogicalPosition position,
                                             LogicalSize size) override;
  void on_event(WindowEventHandler handler) override;

  // --- test side ---
  FailurePlan& failures() { return m_failures; }
  const WindowSettings& settings() const { return m_settings; }
  // Delivers an event as the backend would (app hook first, then handlers).
  void emit(WindowEvent& event);
  // A close request from the user: emits CloseRequested and, unless prevented,
  // destroys the window. Answers true when the window closed.
  bool request_close();
  bool destroyed();
  bool focused();
  void set_minimized(bool minimized);
  void set_full_screen(bool on);
  // Frame thickness added to the inner size for the outer size (default none).
  void set_frame(PhysicalSize extra);
  int move_drags();
  std::vector<ResizeDirection> resize_drags();
  // Child web views in the order added (closed ones stay listed).
  std::vector<std::shared_ptr<FakeWebView>> children();
  // Whether the point lies on the outer frame (right and bottom edges outside).
  bool contains(PhysicalPosition point);
  // Emits a crossing of the outline with no grab in play.
  void emit_crossing(bool inside);

 private:
  bool pointer_inside();
  friend class FakeApp;
  Status check(const char* operation);

  FakeApp& m_app;
  const std::string m_label;
  const WindowSettings m_settings;
  FailurePlan m_failures;
  std::mutex m_mutex;
  std::string m_title;
  PhysicalPosition m_position;
  PhysicalSize m_inner;
  PhysicalSize m_frame;
  double m_scale = 1.0;
  bool m_visible = false;
  bool m_minimized = false;
  bool m_full_screen = false;
  bool m_focused = false;
  bool m_on_top = false;
  bool m_destroyed = false;
  int m_move_drags = 0;
  std::vector<ResizeDirection> m_resize_drags;
  std::vector<std::shared_ptr<FakeWebView>> m_children;
  std::vector<WindowEventHandler> m_handlers;
};

// The answer a page got for one invocation.
struct FakeReply {
  enum class State { Pending, Resolved, Rejected };
  State state() const;
  std::string value() const;  // the JSON text when resolved, the error text when rejected
  int answers() const;        // how many answers arrived (the bridge must send exactly one)

  mutable std::mutex mutex;
  State m_state = State::Pending;
  std::string m_value;
  int m_answers = 0;
};

class FakeApp final : public App {
 public:
  explicit FakeApp(AppConfig config = {}, AppHooks hooks = {});
  ~FakeApp() override;

  const AppConfig& config() const override { return m_config; }
  Result<std::string> app_data_dir() override;
  Result<std::shared_ptr<Window>> create_window(const WindowSettings& settings) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  std::shared_ptr<WebView> webview(std::string_view label) override;
  WebViewTable webviews() override;
  bool is_main_thread() const override { return std::this_thread::get_id() == m_main_thread; }
  Status post_to_main(std::function<void()> fn) override;
  Status exit(int code) override;
  Status restart() override;
  [[noreturn]] void exit_now(int code) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::optional<Monitor>> monitor_at(PhysicalPosition point) override;
  Result<PhysicalPosition> cursor_position() override;

  // --- test side ---
  AppHooks& hooks() { return m_hooks; }
  FailurePlan& failures() { return m_failures; }
  ManualClock& clock() { return m_clock; }
  // As the real loop does when ready: creates the declared windows, runs set-up,
  // then delivers Ready. Answers the first error.
  Status start();
  // Runs queued main-thread closures, including those they queue, until none is
  // left. Answers how many ran.
  size_t run_pending();
  size_t pending();
  // Drops the queue as a loop that ended would; posting fails from then on.
  void end_loop();

  void set_monitors(std::vector<Monitor> monitors, std::optional<size_t> primary = 0);
  // none: unavailable. Shown windows whose outline the move crosses get a
  // PointerCrossed event, as from the desktop.
  void set_cursor(std::optional<PhysicalPosition> position);
  std::optional<PhysicalPosition> current_cursor();
  // The pointer moves while a grab holds its events: no window is told.
  void move_cursor_unseen(PhysicalPosition position);
  void set_app_data_dir(std::string dir);

  // Sends a command from the web view `label` through the bridge; the reply
  // arrives in the answer (at once or when a task answers).
  std::shared_ptr<FakeReply> invoke(const std::string& label, const std::string& command,
                                    nlohmann::json args = nlohmann::json::object());
  // The same with the page's raw message text (for malformed messages).
  std::shared_ptr<FakeReply> invoke_message(const std::string& label, const std::string& message);

  // The framework's own exit request without a code.
  bool request_exit_without_code();
  // Run events delivered so far and the code of the loop's end, if it ended.
  std::vector<RunEvent> run_events();
  std::optional<int> exit_code();
  std::vector<std::pair<std::vector<std::string>, std::string>> second_launches();
  // A second launch of the program with these arguments and working folder.
  void launch_second_instance(std::vector<std::string> args, std::string cwd);

  std::shared_ptr<FakeWindow> fake_window(std::string_view label);
  std::shared_ptr<FakeWebView> fake_webview(std::string_view label);

 private:
  friend class FakeWindow;
  friend class FakeWebView;
  void deliver_window_event(FakeWindow& window, WindowEvent& event);
  void forget_window(const std::string& label);
  void forget_webview(const std::string& label);
  Status register_webview(const std::shared_ptr<FakeWebView>& view);
  bool raise_exit(std::optional<int> code);
  double scale_at(PhysicalPosition point);

  AppConfig m_config;
  AppHooks m_hooks;
  FailurePlan m_failures;
  ManualClock m_clock;
  const std::thread::id m_main_thread;

  std::mutex m_mutex;  // guards everything below
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> m_windows;
  std::map<std::string, std::shared_ptr<FakeWebView>, std::less<>> m_webviews;
  std::deque<std::function<void()>> m_queue;
  bool m_loop_ended = false;
  std::vector<Monitor> m_monitors;
  std::optional<size_t> m_primary;
  std::optional<PhysicalPosition> m_cursor;
  std::string m_data_dir = "/tmp/wispane-fake-data/com.maruvo.wispane";
  std::vector<RunEvent> m_run_events;
  std::optional<int> m_exit_code;
  std::vector<std::pair<std::vector<std::string>, std::string>> m_second_launches;
};

}  // namespace wispane::fake
