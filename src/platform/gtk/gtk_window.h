#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gtk/glib_util.h"
#include "platform/window.h"

namespace wispane::gtk {

class GtkApp;
class GtkWebViewImpl;

// A GtkWindow. A window with a page holds one web view that fills it; any
// other window holds a GtkLayout on which child web views sit at absolute
// positions (drawn in the order added). A GtkLayout rather than a GtkFixed:
// its size request does not grow with its children, so laying the children
// out at the window's size never stops the window from shrinking.
class GtkWindowImpl final : public Window, public std::enable_shared_from_this<GtkWindowImpl> {
 public:
  // Main thread. Builds the widget (not yet shown).
  static Result<std::shared_ptr<GtkWindowImpl>> create(GtkApp& app, const WindowSettings& settings);
  ~GtkWindowImpl() override;

  const std::string& label() const override { return m_label; }
  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status set_focus() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Status destroy() override;
  Status set_title(const std::string& title) override;
  Result<std::string> title() override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalSize> outer_size() override;
  Result<double> scale_factor() override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_outer_position(PhysicalPosition position) override;
  Result<bool> is_full_screen() override;
  Status set_always_on_top(bool on_top) override;
  Result<bool> is_always_on_top() override;
  Status start_move_drag() override;
  Status start_resize_drag(ResizeDirection direction) override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::shared_ptr<WebView>> add_child(WebViewSettings settings, LogicalPosition position,
                                             LogicalSize size) override;
  void on_event(WindowEventHandler handler) override;

  // Main thread, after create(): shows the window when its settings say so and
  // adds the page of a declared window.
  Status finish_creation(const WindowSettings& settings);
  // The last mouse button pressed on one of the window's web views, for drags,
  // and its release. A press is also the user's input in the window.
  void note_button_press(GtkWidget* view, const GdkEventButton* press);
  void note_button_release(const GdkEventButton* release);
  // A page of the window enters or leaves full screen; told before the window
  // itself changes (main thread).
  void note_page_full_screen(bool on) { m_page_full_screen = on; }
  // The page that showed full screen is gone (its web process ended) and can
  // no longer leave full screen itself: the window does (main thread).
  void end_page_full_screen();
  // A web view of the window was made anew (GtkWebViewImpl::load_anew).
  void page_replaced(GtkWidget* old, GtkWidget* fresh) {
    if (m_page == old) m_page = fresh;
  }
  GtkWidget* widget() const { return m_window; }

 private:
  GtkWindowImpl(GtkApp& app, std::string label);
  template <typename F>
  auto on_main(F fn);
  void deliver(WindowEvent& event);
  bool is_desktop_active_window() const;
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_crossing(GtkWidget*, GdkEventCrossing*, gpointer self);
  static void on_show(GtkWidget*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_scale(GObject*, GParamSpec*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self);
  PhysicalSize current_inner_size() const;
  double current_scale() const;
  // The frame's position as the window manager has it, read now; only
  // meaningful while the window is on screen.
  PhysicalPosition live_frame_position() const;
  // Reports a position the window manager gave the frame (a move when it
  // differs from the last one reported, or when it is the first since mapping).
  void note_frame_position(PhysicalPosition position, bool first_since_map);

  GtkApp& m_app;
  const std::string m_label;
  GtkWidget* m_window = nullptr;  // null once destroyed
  GtkWidget* m_layout = nullptr;  // windows without a page
  GtkWidget* m_page = nullptr;    // the filling web view of a declared window
  bool m_requested_on_top = false;
  bool m_page_full_screen = false;
  std::vector<WindowEventHandler> m_handlers;
  std::vector<std::shared_ptr<GtkWebViewImpl>> m_children;
  // Where the frame is: the last position the window manager reported while
  // the window was on screen, else the last one asked for (creation, a move
  // while hidden). GTK's own answer for a hidden window is only the last
  // position asked for, which goes stale once the window manager moves the
  // window; this one does not.
  std::optional<PhysicalPosition> m_frame_position;
  // Between the window manager's map and unmap notifications.
  bool m_on_screen = false;
  PhysicalPosition m_last_position{INT32_MIN, INT32_MIN};
  PhysicalSize m_last_size;
  int m_last_scale = 1;
  guint m_press_button = 1;
  guint32 m_press_time = GDK_CURRENT_TIME;
  // The press a drag may start from, until the drag takes it (see end_press_in_view).
  GdkEvent* m_press_event = nullptr;
  GtkWidget* m_press_view = nullptr;  // weak
  // The pressed button's release reached one of the window's views, and where
  // on the screen (application pixels).
  bool m_press_released = false;
  double m_release_x = 0, m_release_y = 0;
  // Polls the pointer while the window manager moves or resizes the window.
  guint m_drag_watch = 0;
  void end_press_in_view();
  void forget_press();
  bool pressed_button_held() const;
  bool pressed_button_down() const;
  template <typename Begin>
  void begin_pointer_drag(Begin begin);
  // Where on the screen the pointer was when the press a drag starts from came.
  std::optional<std::pair<double, double>> press_point() const;
  // Moves the window by as much as the pointer moved from the press to (x, y),
  // when that is more than a tremble of the hand.
  void follow_pointer_since_press(double x, double y);
  static gboolean on_drag_watch(gpointer self);
  void cancel_window_manager_drag();
  SignalConnections m_signals;  // on m_window
  std::shared_ptr<GtkWindowImpl> m_self;  // keeps the object alive until the widget is destroyed
};

}  // namespace wispane::gtk
