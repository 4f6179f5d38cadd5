/*
 * Keeps an app, its windows and their child web views in memory for tests. FakeApp holds label
 * tables of both, every FakeWindow event is routed through FakeApp::deliver_window_event, and a
 * closing view removes itself from the app's table. Most platform calls first consult a
 * FailurePlan, so a test can make the next call or every call of a named operation fail; windows
 * and views also reject calls once destroyed or closed. The test drives the rest by hand: cursor
 * moves raise pointer-crossing events, posted closures run only in run_pending, and command
 * replies land in FakeReply objects. Each object guards its state with its own mutex and releases
 * it before calling handlers or other objects.
 */
#include "support/fake_platform.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/local_origin.h"
#include "platform/press_record.h"

namespace wispane::fake {

namespace {

// Error text for any checked call on a destroyed window when no injected failure applies.
constexpr const char* kWindowGone = "窗口已关闭";

// Multiplies by the scale, rounds to the nearest pixel and clamps zero or negative results to 0.
// For example, 100.4 at scale 1.5 gives 150.6, which rounds to 151, while -3 gives 0.
uint32_t to_physical(double logical, double scale) {
  const double v = std::round(logical * scale);
  return v <= 0 ? 0 : static_cast<uint32_t>(v);
}

// Carries InvokeReply answers into a FakeReply that the test also holds through its own shared
// pointer.
class FakeReplySink final : public ReplySink {
 public:
  explicit FakeReplySink(std::shared_ptr<FakeReply> reply) : m_reply(std::move(reply)) {}
  void resolve(std::string json_text) override { set(FakeReply::State::Resolved, std::move(json_text)); }
  void reject(std::string error) override { set(FakeReply::State::Rejected, std::move(error)); }

 private:
  // Only the first answer sets state and value; every later one just raises the count. So resolve
  // followed by reject leaves Resolved with answers() at 2, and a test can see that a reply was
  // answered twice.
  void set(FakeReply::State state, std::string value) {
    std::lock_guard<std::mutex> lock(m_reply->mutex);
    if (m_reply->m_answers++ == 0) {
      m_reply->m_state = state;
      m_reply->m_value = std::move(value);
    }
  }
  std::shared_ptr<FakeReply> m_reply;
};

}  // namespace

// --- FailurePlan -------------------------------------------------------------

void FailurePlan::fail_next(std::string operation, std::string text) {
  // One-shot failure, consumed by the first take for this operation.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_next.emplace(std::move(operation), std::move(text));
}

void FailurePlan::fail_always(std::string operation, std::string text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Assignment replaces any earlier standing failure for the same operation.
  m_always[std::move(operation)] = std::move(text);
}

void FailurePlan::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_next.clear();
  m_always.clear();
}

// A one-shot failure wins over a standing one and is removed when returned. A standing one is
// returned for every call until clear.
std::optional<std::string> FailurePlan::take(const std::string& operation) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (auto it = m_next.find(operation); it != m_next.end()) {
    std::string text = std::move(it->second);
    m_next.erase(it);
    return text;
  }
  if (auto it = m_always.find(operation); it != m_always.end()) return it->second;
  return std::nullopt;
}

// --- FakeReply ---------------------------------------------------------------

FakeReply::State FakeReply::state() const {
  std::lock_guard<std::mutex> lock(mutex);
  return m_state;
}

std::string FakeReply::value() const {
  std::lock_guard<std::mutex> lock(mutex);
  return m_value;
}

// Counts every resolve and reject, including those that no longer change the state.
int FakeReply::answers() const {
  std::lock_guard<std::mutex> lock(mutex);
  return m_answers;
}

// --- FakeWebView -------------------------------------------------------------

FakeWebView::FakeWebView(FakeApp& app, WebViewSettings settings, std::string window_label,
                         LogicalPosition position, LogicalSize size)
    : m_app(app),
      m_label(std::move(settings.label)),
      m_window_label(std::move(window_label)),
      m_kind(settings.kind),
      m_handlers(std::move(settings.handlers)),
      m_url(resolve_page_url(settings.url)),
      m_position(position),
      m_size(size),
      m_invisible(settings.invisible),
      m_shows_through(settings.shows_through),
      m_presses(app.clock()) {
  // The first history entry is the resolved URL, the same value url() reports.
  m_history.push_back(m_url);
  m_presses.note_load_asked();  // the view's first page, as a backend loads it
}

// Shared gate for the view's operations. An injected failure for the operation name comes first
// and is consumed even on a closed view; otherwise a closed view fails with kWebViewClosedText.
// The lock is dropped before returning, since every caller takes m_mutex again.
Status FakeWebView::check(const char* operation) {
  if (auto failure = m_failures.take(operation)) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_closed) return Error{std::string(kWebViewClosedText)};
  return ok();
}

Result<std::string> FakeWebView::url() {
  TRY(check("url"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_url;
}

Status FakeWebView::navigate(const std::string& url) {
  TRY(check("navigate"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_presses.note_load_asked();
  // Entries after the current one are dropped before appending. History [a, b, c] at index 0,
  // after navigate(d), becomes [a, d] at index 1.
  m_history.resize(m_history_index + 1);
  m_history.push_back(resolve_page_url(url));
  m_history_index = m_history.size() - 1;
  m_url = m_history.back();
  return ok();
}

Status FakeWebView::reload() {
  TRY(check("reload"));
  std::lock_guard<std::mutex> lock(m_mutex);
  // A reload counts as a load request and bumps the number reload_count reports.
  m_presses.note_load_asked();
  ++m_reloads;
  return ok();
}

Status FakeWebView::eval(const std::string& script) {
  TRY(check("eval"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_scripts.push_back(script);
  return ok();
}

Status FakeWebView::set_zoom(double factor) {
  TRY(check("set_zoom"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_zoom = factor;
  return ok();
}

Result<double> FakeWebView::zoom() {
  TRY(check("zoom"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_zoom;
}

Status FakeWebView::set_position(LogicalPosition position) {
  TRY(check("set_position"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_position = position;
  return ok();
}

Status FakeWebView::set_size(LogicalSize size) {
  TRY(check("set_size"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_size = size;
  return ok();
}

Result<LogicalPosition> FakeWebView::position() {
  TRY(check("position"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_position;
}

Result<LogicalSize> FakeWebView::size() {
  TRY(check("size"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_size;
}

Status FakeWebView::close() {
  TRY(check("close"));
  // Uses the same path as a destroyed parent window, so the view leaves FakeApp's table once
  // whichever way it closes.
  mark_closed_by_window();
  return ok();
}

void FakeWebView::mark_closed_by_window() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second close, from close() or from the parent's destroy, stops here, so forget_webview
    // runs only once.
    if (m_closed) return;
    m_closed = true;
  }
  // Called after m_mutex is released, so this view's lock is never held while FakeApp's mutex is
  // taken.
  m_app.forget_webview(m_label);
}

Status FakeWebView::set_background_transparent() {
  TRY(check("set_background_transparent"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_transparent = true;
  return ok();
}

// With in-view drawing off, nothing is stored and the requested opacity comes back unchanged. With
// it on, the view keeps the value and 1.0 comes back: set_view_opacity(0.6) then returns 1.0 and
// view_opacity() reads 0.6.
Result<double> FakeWebView::set_view_opacity(double opacity) {
  TRY(check("set_view_opacity"));
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_opacity_in_view) return opacity;
  m_view_opacity = opacity;
  return 1.0;
}

void FakeWebView::draw_opacity_in_view(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_opacity_in_view = on;
}

double FakeWebView::view_opacity() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_view_opacity;
}

Status FakeWebView::set_see_through(bool on) {
  TRY(check("set_see_through"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_see_through = on;
  return ok();
}

Result<bool> FakeWebView::can_go_back() {
  TRY(check("can_go_back"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_history_index > 0;
}

Result<bool> FakeWebView::can_go_forward() {
  TRY(check("can_go_forward"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_history_index + 1 < m_history.size();
}

Status FakeWebView::go_back() {
  TRY(check("go_back"));
  std::lock_guard<std::mutex> lock(m_mutex);
  // The load request is noted before the bounds test, so go_back at the first entry still counts
  // one while the URL stays put.
  m_presses.note_load_asked();
  if (m_history_index > 0) m_url = m_history[--m_history_index];
  return ok();
}

Status FakeWebView::go_forward() {
  TRY(check("go_forward"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_presses.note_load_asked();
  if (m_history_index + 1 < m_history.size()) m_url = m_history[++m_history_index];
  return ok();
}

Status FakeWebView::clear_all_browsing_data(std::function<void(Status)> on_done) {
  TRY(check("clear_all_browsing_data"));
  std::lock_guard<std::mutex> lock(m_mutex);
  // The callback is only stored here; it runs when the test calls complete_clear_data with the
  // outcome to report.
  m_clear_callbacks.push_back(std::move(on_done));
  return ok();
}

std::vector<std::string> FakeWebView::scripts() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_scripts;
}

int FakeWebView::reload_count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reloads;
}

bool FakeWebView::closed() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_closed;
}

bool FakeWebView::background_transparent() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_transparent;
}

bool FakeWebView::see_through() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_see_through;
}

std::vector<std::string> FakeWebView::history() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_history;
}

// Rewrites the current history entry in place, with no new entry and no load request noted.
void FakeWebView::set_current_url(std::string url) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_url = std::move(url);
  m_history[m_history_index] = m_url;
}

// Callbacks are swapped out under the lock and run without it. A callback that calls
// clear_all_browsing_data again is queued for the next completion instead of blocking on m_mutex.
// The returned count includes empty callbacks that were skipped.
size_t FakeWebView::complete_clear_data(Status outcome) {
  std::vector<std::function<void(Status)>> callbacks;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    callbacks.swap(m_clear_callbacks);
  }
  for (auto& done : callbacks)
    if (done) done(outcome);
  return callbacks.size();
}

size_t FakeWebView::pending_clear_data() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_clear_callbacks.size();
}

void FakeWebView::press() { m_presses.note_press(); }

// False when no handler is set; otherwise the handler's own answer.
bool FakeWebView::request_user_action(const UserActionRequest& request) {
  return m_handlers.on_user_action && m_handlers.on_user_action(*this, request);
}

// With no handler every navigation is allowed. An allowed one drops forward entries like navigate,
// but stores the URL as given and notes no load request; any other decision leaves history
// untouched.
NavigationDecision FakeWebView::request_navigation(const std::string& url) {
  const NavigationDecision decision =
      m_handlers.on_navigation ? m_handlers.on_navigation(*this, url) : NavigationDecision::Allow;
  if (decision == NavigationDecision::Allow) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_history.resize(m_history_index + 1);
    m_history.push_back(url);
    m_history_index = m_history.size() - 1;
    m_url = url;
  }
  return decision;
}

void FakeWebView::request_new_window(const std::string& url) {
  if (m_handlers.on_new_window) m_handlers.on_new_window(*this, url);
}

void FakeWebView::emit_page_load(PageLoadKind kind, const std::string& url) {
  emit_page_load(PageLoadEvent{kind, url, {}});
}

void FakeWebView::emit_page_load(const PageLoadEvent& event) {
  if (m_handlers.on_page_load) m_handlers.on_page_load(*this, event);
}

void FakeWebView::emit_title(const std::string& title) {
  if (m_handlers.on_title_changed) m_handlers.on_title_changed(*this, title);
}

// Only informs on_process_ended; the view's own state, its closed flag included, is unchanged.
void FakeWebView::end_process(WebProcessEnd end) {
  if (m_handlers.on_process_ended) m_handlers.on_process_ended(*this, end);
}

// --- FakeWindow --------------------------------------------------------------

FakeWindow::FakeWindow(FakeApp& app, WindowSettings settings, PhysicalPosition position, PhysicalSize inner,
                       double scale)
    : m_app(app),
      m_label(settings.label),
      m_settings(std::move(settings)),
      m_title(m_settings.title),
      m_position(position),
      m_inner(inner),
      m_scale(scale),
      m_visible(m_settings.visible),
      m_focused(m_settings.visible && m_settings.focused),
      m_on_top(m_settings.always_on_top) {}

// Same gate as the view's check: a pending injected failure first, then kWindowGone once
// destroyed.
Status FakeWindow::check(const char* operation) {
  if (auto failure = m_failures.take(operation)) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_destroyed) return Error{kWindowGone};
  return ok();
}

Status FakeWindow::show() {
  TRY(check("show"));
  bool was_visible = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading and setting visibility under one lock means showing an already shown window emits
    // nothing.
    was_visible = std::exchange(m_visible, true);
  }
  if (was_visible) return ok();
  // As a desktop does: the window says it was shown, and a pointer it now lies
  // under has come in.
  WindowEvent shown;
  shown.kind = WindowEventKind::Shown;
  emit(shown);
  if (pointer_inside()) emit_crossing(true);
  return ok();
}

Status FakeWindow::hide() {
  TRY(check("hide"));
  bool was_visible = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    was_visible = std::exchange(m_visible, false);
    // Focus is dropped even when the window was already hidden.
    m_focused = false;
  }
  // A pointer-out event is sent only when the window went from shown to hidden with the cursor
  // inside it.
  if (was_visible && pointer_inside()) emit_crossing(false);
  return ok();
}

// Hit test over the outer rectangle (inner size plus frame), with right and bottom edges excluded.
// At x 10 with inner width 100 and no frame, it covers x 10 to 109. Sums are widened to 64 bits so
// position plus size cannot wrap.
bool FakeWindow::contains(PhysicalPosition point) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const int64_t right = int64_t{m_position.x} + m_inner.width + m_frame.width;
  const int64_t bottom = int64_t{m_position.y} + m_inner.height + m_frame.height;
  return m_position.x <= point.x && point.x < right && m_position.y <= point.y && point.y < bottom;
}

// An unknown cursor counts as outside. The app's lock and the window's lock are taken one after
// the other, never together.
bool FakeWindow::pointer_inside() {
  auto cursor = m_app.current_cursor();
  return cursor && contains(*cursor);
}

void FakeWindow::emit_crossing(bool inside) {
  WindowEvent crossed;
  crossed.kind = WindowEventKind::PointerCrossed;
  crossed.pointer_settled_inside = inside;
  emit(crossed);
}

Status FakeWindow::unminimize() {
  TRY(check("unminimize"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_minimized = false;
  return ok();
}

Status FakeWindow::set_focus() {
  TRY(check("set_focus"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_focused = true;
  return ok();
}

Result<bool> FakeWindow::is_visible() {
  TRY(check("is_visible"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_visible;
}

Result<bool> FakeWindow::is_minimized() {
  TRY(check("is_minimized"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_minimized;
}

Result<bool> FakeWindow::is_full_screen() {
  TRY(check("is_full_screen"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_full_screen;
}

// Fails through check on an already destroyed window, so destroy takes effect once.
Status FakeWindow::destroy() {
  TRY(check("destroy"));
  std::vector<std::shared_ptr<FakeWebView>> children;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set first, so any window call made from the events below fails with kWindowGone.
    m_destroyed = true;
    m_visible = false;
    // Children are copied so they can be closed without holding m_mutex.
    children = m_children;
  }
  // Each child leaves FakeApp's view table before the Destroyed event is seen.
  for (auto& child : children) child->mark_closed_by_window();
  // Like GTK, the destroyed event is delivered during the destruction.
  WindowEvent event;
  event.kind = WindowEventKind::Destroyed;
  emit(event);
  // Removing the last window makes forget_window request exit, so that request follows the
  // Destroyed event.
  m_app.forget_window(m_label);
  return ok();
}

Status FakeWindow::set_title(const std::string& title) {
  TRY(check("set_title"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_title = title;
  return ok();
}

Result<std::string> FakeWindow::title() {
  TRY(check("title"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_title;
}

Result<PhysicalPosition> FakeWindow::outer_position() {
  TRY(check("outer_position"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_position;
}

Result<PhysicalSize> FakeWindow::inner_size() {
  TRY(check("inner_size"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_inner;
}

Result<PhysicalSize> FakeWindow::outer_size() {
  TRY(check("outer_size"));
  std::lock_guard<std::mutex> lock(m_mutex);
  // The frame set with set_frame is added to the inner size on both axes.
  return PhysicalSize{m_inner.width + m_frame.width, m_inner.height + m_frame.height};
}

Result<double> FakeWindow::scale_factor() {
  TRY(check("scale_factor"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_scale;
}

Status FakeWindow::set_inner_size(PhysicalSize size) {
  TRY(check("set_inner_size"));
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_settings.min_inner_size) {
    // The window manager enforces the minimum size.
    size.width = std::max(size.width, to_physical(m_settings.min_inner_size->width, m_scale));
    size.height = std::max(size.height, to_physical(m_settings.min_inner_size->height, m_scale));
  }
  m_inner = size;
  return ok();
}

Status FakeWindow::set_outer_position(PhysicalPosition position) {
  TRY(check("set_outer_position"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_position = position;
  return ok();
}

Status FakeWindow::set_always_on_top(bool on_top) {
  TRY(check("set_always_on_top"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_on_top = on_top;
  return ok();
}

Result<bool> FakeWindow::is_always_on_top() {
  TRY(check("is_always_on_top"));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_on_top;
}

// Drags are only counted or recorded for the test; position and size do not change.
Status FakeWindow::start_move_drag() {
  TRY(check("start_move_drag"));
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_move_drags;
  return ok();
}

Status FakeWindow::start_resize_drag(ResizeDirection direction) {
  TRY(check("start_resize_drag"));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_resize_drags.push_back(direction);
  return ok();
}

Result<std::optional<Monitor>> FakeWindow::current_monitor() {
  TRY(check("current_monitor"));
  PhysicalRect frame;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The outer rectangle is captured under the lock, which is released before monitors() takes
    // the app's mutex. A monitors failure propagates through TRY.
    frame = {m_position.x, m_position.y, m_inner.width + m_frame.width, m_inner.height + m_frame.height};
  }
  // The monitor holding the largest part of the window, as the backends answer.
  return monitor_holding_most_of(TRY(m_app.monitors()), frame);
}

// The view is registered with FakeApp before joining m_children, so a label another view already
// uses fails and leaves this window unchanged.
Result<std::shared_ptr<WebView>> FakeWindow::add_child(WebViewSettings settings, LogicalPosition position,
                                                       LogicalSize size) {
  TRY(check("add_child"));
  auto view = std::make_shared<FakeWebView>(m_app, std::move(settings), m_label, position, size);
  TRY(m_app.register_webview(view));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_children.push_back(view);
  return std::shared_ptr<WebView>(view);
}

// Delivery runs a copy of the handlers, so a handler added while an event is delivered first sees
// the next event.
void FakeWindow::on_event(WindowEventHandler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handlers.push_back(std::move(handler));
}

// The event goes by reference, so handlers can change it, for example by preventing a close that
// request_close then reads back.
void FakeWindow::emit(WindowEvent& event) { m_app.deliver_window_event(*this, event); }

// False when a handler prevented the close or destroy failed, for instance through an injected
// failure or because the window was already destroyed.
bool FakeWindow::request_close() {
  WindowEvent event;
  event.kind = WindowEventKind::CloseRequested;
  emit(event);
  if (event.close_prevented()) return false;
  return destroy().has_value();
}

bool FakeWindow::destroyed() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_destroyed;
}

bool FakeWindow::focused() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_focused;
}

void FakeWindow::set_minimized(bool minimized) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_minimized = minimized;
}

void FakeWindow::set_full_screen(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_full_screen = on;
}

void FakeWindow::set_frame(PhysicalSize extra) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_frame = extra;
}

int FakeWindow::move_drags() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_move_drags;
}

std::vector<ResizeDirection> FakeWindow::resize_drags() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_resize_drags;
}

std::vector<std::shared_ptr<FakeWebView>> FakeWindow::children() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_children;
}

// --- FakeApp -----------------------------------------------------------------

FakeApp::FakeApp(AppConfig config, AppHooks hooks)
    : m_config(std::move(config)), m_hooks(std::move(hooks)), m_main_thread(std::this_thread::get_id()) {}

// Ends the loop so later post_to_main calls fail. Queued closures are moved out under the lock and
// destroyed only after it is released.
FakeApp::~FakeApp() {
  std::deque<std::function<void()>> queue;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loop_ended = true;
    queue.swap(m_queue);
  }
  // Dropping the closures here lets waiting threads see the loop as gone.
}

Result<std::string> FakeApp::app_data_dir() {
  if (auto failure = m_failures.take("app_data_dir")) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_data_dir;
}

// Uses the first monitor whose rectangle holds the point, then the primary monitor if its index is
// valid, then 1.0. A point off every monitor with a primary at scale 2 gives 2.
double FakeApp::scale_at(PhysicalPosition point) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Monitor& m : m_monitors)
    if (PhysicalRect{m.position.x, m.position.y, m.size.width, m.size.height}.contains(point)) return m.scale_factor;
  if (m_primary && *m_primary < m_monitors.size()) return m_monitors[*m_primary].scale_factor;
  return 1.0;
}

// Both tables are checked because a window's page view takes the window's own label.
Result<std::shared_ptr<Window>> FakeApp::create_window(const WindowSettings& settings) {
  if (auto failure = m_failures.take("create_window")) return Error{*failure};
  if (window(settings.label) || webview(settings.label))
    return Error{"标签已被使用：" + settings.label};
  // A failing or empty primary lookup falls back to scale 1.0 and no centering rather than an
  // error; it still consumes a pending primary_monitor failure.
  std::optional<Monitor> primary = primary_monitor().value_or(std::nullopt);
  const double scale = primary ? primary->scale_factor : 1.0;
  // An inner size of 800 by 600 logical at scale 1.25 becomes 1000 by 750 pixels.
  const PhysicalSize inner{to_physical(settings.inner_size.width, scale),
                           to_physical(settings.inner_size.height, scale)};
  PhysicalPosition position;
  if (settings.center && primary) {
    const PhysicalRect& area = primary->work_area;
    // Centered on the inner size within the work area: x 0 and width 1920 with inner width 1000
    // gives x 460. The 64-bit arithmetic lets a window wider than the area get a negative offset.
    position.x = static_cast<int32_t>(area.x + (int64_t{area.width} - inner.width) / 2);
    position.y = static_cast<int32_t>(area.y + (int64_t{area.height} - inner.height) / 2);
  }
  auto window = std::make_shared<FakeWindow>(*this, settings, position, inner, scale);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.emplace(settings.label, window);
  }
  if (settings.page_url) {
    // The page view shares the window's label, sits at the origin and takes the window's logical
    // inner size.
    WebViewSettings page{settings.label, *settings.page_url, WebViewKind::LocalPage, {}};
    auto view = window->add_child(std::move(page), {0, 0}, settings.inner_size);
    if (!view) return Error{view.error()};
  }
  return std::shared_ptr<Window>(window);
}

std::shared_ptr<Window> FakeApp::window(std::string_view label) { return fake_window(label); }

std::shared_ptr<WebView> FakeApp::webview(std::string_view label) { return fake_webview(label); }

// Unknown labels yield nullptr rather than an error.
std::shared_ptr<FakeWindow> FakeApp::fake_window(std::string_view label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_windows.find(label);
  return it == m_windows.end() ? nullptr : it->second;
}

std::shared_ptr<FakeWebView> FakeApp::fake_webview(std::string_view label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_webviews.find(label);
  return it == m_webviews.end() ? nullptr : it->second;
}

// A snapshot in the table's key order; later closes do not change it.
WebViewTable FakeApp::webviews() {
  std::lock_guard<std::mutex> lock(m_mutex);
  WebViewTable table;
  for (const auto& [label, view] : m_webviews) table.emplace_back(label, view);
  return table;
}

Status FakeApp::register_webview(const std::shared_ptr<FakeWebView>& view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_webviews.emplace(view->label(), view).second) return Error{"标签已被使用：" + view->label()};
  return ok();
}

void FakeApp::forget_webview(const std::string& label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_webviews.erase(label);
}

void FakeApp::forget_window(const std::string& label) {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only an erase that removed something counts, so forgetting an unknown or already removed
    // label never requests exit a second time.
    last = m_windows.erase(label) > 0 && m_windows.empty();
  }
  // The framework asks to exit by itself once its last window is gone.
  if (last) raise_exit(std::nullopt);
}

// An injected failure is checked before the loop state. After end_loop or an accepted exit, every
// post fails with kMainThreadGoneText.
Status FakeApp::post_to_main(std::function<void()> fn) {
  if (auto failure = m_failures.take("post_to_main")) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_loop_ended) return Error{kMainThreadGoneText};
  m_queue.push_back(std::move(fn));
  return ok();
}

// Takes one closure at a time and runs it with the lock released, so a closure may post more, and
// those run in the same call. One closure that posts one more gives 2. The loop returns only on
// finding the queue empty.
size_t FakeApp::run_pending() {
  size_t count = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_queue.empty()) return count;
      fn = std::move(m_queue.front());
      m_queue.pop_front();
    }
    fn();
    ++count;
  }
}

size_t FakeApp::pending() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.size();
}

// Queued closures are discarded unrun and destroyed after the lock is released.
void FakeApp::end_loop() {
  std::deque<std::function<void()>> queue;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loop_ended = true;
    queue.swap(m_queue);
  }
}

// Returns false when the ExitRequested event was prevented. Otherwise it sends Exit, stores the
// code and ends the loop.
bool FakeApp::raise_exit(std::optional<int> code) {
  RunEvent request;
  request.kind = RunEventKind::ExitRequested;
  request.exit_code = code;
  // The hook gets the request by reference and may prevent it. The request is recorded afterwards,
  // with whatever the hook set.
  if (m_hooks.on_run_event) m_hooks.on_run_event(*this, request);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_run_events.push_back(request);
  }
  // A prevented request leaves no Exit event, no exit code and a running loop.
  if (request.exit_prevented()) return false;
  RunEvent exit_event;
  exit_event.kind = RunEventKind::Exit;
  // A request without a code is reported, and stored, as 0.
  exit_event.exit_code = code.value_or(0);
  if (m_hooks.on_run_event) m_hooks.on_run_event(*this, exit_event);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_run_events.push_back(exit_event);
  m_exit_code = code.value_or(0);
  // Only posting stops: closures already queued still count in pending and still run in
  // run_pending.
  m_loop_ended = true;
  return true;
}

Status FakeApp::exit(int code) {
  if (auto failure = m_failures.take("exit")) return Error{*failure};
  // Reports ok even if the hook prevented the exit; only an injected failure produces an error.
  raise_exit(code);
  return ok();
}

Status FakeApp::restart() {
  if (auto failure = m_failures.take("restart")) return Error{*failure};
  // A restart is an exit with kRestartExitCode and can be prevented the same way.
  raise_exit(kRestartExitCode);
  return ok();
}

// std::_Exit ends the whole test process at once, without running destructors or atexit handlers.
void FakeApp::exit_now(int code) { std::_Exit(code); }

Result<std::vector<Monitor>> FakeApp::monitors() {
  if (auto failure = m_failures.take("monitors")) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_monitors;
}

Result<std::optional<Monitor>> FakeApp::primary_monitor() {
  if (auto failure = m_failures.take("primary_monitor")) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  // An unset primary, or an index past the list, is an empty optional rather than an error.
  if (!m_primary || *m_primary >= m_monitors.size()) return std::optional<Monitor>();
  return std::optional<Monitor>(m_monitors[*m_primary]);
}

// Monitors are tried in list order, so where rectangles overlap the earlier one wins.
Result<std::optional<Monitor>> FakeApp::monitor_at(PhysicalPosition point) {
  if (auto failure = m_failures.take("monitor_at")) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const Monitor& m : m_monitors)
    if (PhysicalRect{m.position.x, m.position.y, m.size.width, m.size.height}.contains(point))
      return std::optional<Monitor>(m);
  return std::optional<Monitor>();
}

Result<PhysicalPosition> FakeApp::cursor_position() {
  if (auto failure = m_failures.take("cursor_position")) return Error{*failure};
  std::lock_guard<std::mutex> lock(m_mutex);
  // Without a cursor this is an error, whereas current_cursor returns an empty optional.
  if (!m_cursor) return Error{"无法读取鼠标位置"};
  return *m_cursor;
}

Status FakeApp::start() {
  for (const WindowSettings& settings : m_config.windows) {
    auto created = create_window(settings);
    // The first window that fails stops start; windows created before it stay.
    if (!created) return Error{"Failed to setup app: " + created.error()};
  }
  if (m_hooks.setup) {
    Status status = m_hooks.setup(*this);
    // The setup hook runs only after every configured window exists.
    if (!status) return Error{"Failed to setup app: error encountered during setup hook: " + status.error()};
  }
  RunEvent ready;
  ready.kind = RunEventKind::Ready;
  // Ready is sent only after all windows and the setup hook have succeeded.
  if (m_hooks.on_run_event) m_hooks.on_run_event(*this, ready);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_run_events.push_back(ready);
  return ok();
}

// The primary index is not checked here; readers treat an index past the list as no primary.
void FakeApp::set_monitors(std::vector<Monitor> monitors, std::optional<size_t> primary) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_monitors = std::move(monitors);
  m_primary = primary;
}

void FakeApp::set_cursor(std::optional<PhysicalPosition> position) {
  std::optional<PhysicalPosition> before;
  std::vector<std::shared_ptr<FakeWindow>> windows;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    before = std::exchange(m_cursor, position);
    // Windows are collected so their checks and events run without the app's mutex held.
    for (auto& [label, window] : m_windows) windows.push_back(window);
  }
  // The shown windows whose outline the pointer crossed are told, as the
  // desktop tells them; an unreadable pointer moves nothing.
  if (!before || !position) return;
  for (auto& window : windows) {
    // is_visible goes through check, so a destroyed window, or a pending is_visible failure (which
    // this consumes), skips the window. A shown window spanning x 0 to 99 gets an outward crossing
    // when the cursor moves from x 50 to 150.
    if (!window->is_visible().value_or(false)) continue;
    const bool was_inside = window->contains(*before);
    const bool inside = window->contains(*position);
    if (was_inside != inside) window->emit_crossing(inside);
  }
}

// Moves the cursor with no crossing events, so later show or hide calls judge against the new
// spot.
void FakeApp::move_cursor_unseen(PhysicalPosition position) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cursor = position;
}

std::optional<PhysicalPosition> FakeApp::current_cursor() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cursor;
}

void FakeApp::set_app_data_dir(std::string dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_data_dir = std::move(dir);
}

std::shared_ptr<FakeReply> FakeApp::invoke(const std::string& label, const std::string& command,
                                           nlohmann::json args) {
  // The command is wrapped as an object with cmd and args, then takes the same path as a raw
  // message.
  nlohmann::json message = {{"cmd", command}, {"args", std::move(args)}};
  return invoke_message(label, message.dump());
}

// The reply comes back even when the handler has not answered yet; the test reads its state later.
std::shared_ptr<FakeReply> FakeApp::invoke_message(const std::string& label, const std::string& message) {
  auto answer = std::make_shared<FakeReply>();
  InvokeReply reply(std::make_shared<FakeReplySink>(answer));
  auto parsed = parse_bridge_message(message);
  if (!parsed) {
    // An unparseable message is rejected at once with the parse error, and no handler is called.
    reply.reject(parsed.error());
    return answer;
  }
  // An unknown label passes a null view to the invocation instead of failing here.
  Invocation invocation(std::move(parsed->command), std::move(parsed->args), fake_webview(label), std::move(reply));
  dispatch_invocation(*this, m_hooks.invoke_handler, std::move(invocation));
  return answer;
}

// A code-less exit request, the same one the last window closing makes; it can be prevented.
bool FakeApp::request_exit_without_code() { return raise_exit(std::nullopt); }

std::vector<RunEvent> FakeApp::run_events() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_run_events;
}

std::optional<int> FakeApp::exit_code() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_exit_code;
}

std::vector<std::pair<std::vector<std::string>, std::string>> FakeApp::second_launches() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_second_launches;
}

void FakeApp::launch_second_instance(std::vector<std::string> args, std::string cwd) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copies are recorded because args and cwd are then moved into the hook.
    m_second_launches.emplace_back(args, cwd);
  }
  if (m_hooks.on_second_instance) m_hooks.on_second_instance(*this, std::move(args), std::move(cwd));
}

// The app-wide hook sees the event before any handler registered on the window.
void FakeApp::deliver_window_event(FakeWindow& window, WindowEvent& event) {
  if (m_hooks.on_window_event) m_hooks.on_window_event(*this, window, event);
  std::vector<WindowEventHandler> handlers;
  {
    // Handlers are copied under the window's own mutex and run unlocked, so a handler may call
    // on_event or other window methods without blocking.
    std::lock_guard<std::mutex> lock(window.m_mutex);
    handlers = window.m_handlers;
  }
  for (auto& handler : handlers) handler(window, event);
}

}  // namespace wispane::fake
