#pragma once

// An outer window of the framework. Handles are shared; every operation may be
// called from any thread (off the main thread it is handed to the main thread
// and waits for its answer, holding no lock of the caller's). Once the window is
// destroyed every operation answers the framework's "窗口已关闭".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/geometry.h"
#include "platform/monitor.h"

namespace wispane {

class WebView;
class Window;
struct WebViewSettings;

// The settings a window is created with. Sizes are logical pixels.
struct WindowSettings {
  std::string label;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool resizable = true;
  bool decorations = true;   // native title bar and frame
  bool always_on_top = false;
  bool center = false;       // centred on the primary monitor's work area when created
  bool visible = true;
  bool focused = true;       // takes the keyboard focus when shown at creation
  // The declared windows show one page that fills the window; its web view has
  // the window's label and follows the window's size. Windows without a page
  // get child web views through Window::add_child.
  std::optional<std::string> page_url;
};

// The edge or corner a resize drag starts from.
enum class ResizeDirection { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

enum class WindowEventKind {
  CloseRequested,      // the user or the desktop asks to close; preventable
  Moved,               // `position`: the new outer position
  Resized,             // `inner_size`: the new inner size
  ScaleFactorChanged,  // `scale_factor` and `inner_size`
  Focused,
  FocusLost,
  Destroyed,           // the window is gone; the last event it delivers
  Shown,               // the window was made visible
  PointerCrossed,      // the pointer came in or went out; `pointer_settled_inside`
  UserInput,           // a pointer button, or a key other than a lone modifier, pressed in the window
};

// One event of one window, delivered on the main thread to the application's
// window-event hook first and then to the window's own handlers in the order added.
struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Moved;
  PhysicalPosition position;
  PhysicalSize inner_size;
  double scale_factor = 1.0;
  // PointerCrossed only: true when the pointer came into the window with no
  // grab in play, so the desktop will report its going out as the next
  // crossing; false when it went out, or when a grab took the pointer's events
  // (its path is then unknown until it comes in again).
  bool pointer_settled_inside = false;
  // FocusLost only: the desktop still holds the window as its active one. A
  // keyboard grab took the keys for a moment (a global shortcut's key, the
  // desktop's window switcher), and the focus comes back to the window when
  // the grab ends unless the user switches elsewhere.
  bool desktop_keeps_active = false;

  // CloseRequested only: keeps the window open. Any handler may prevent it.
  void prevent_close() { m_close_prevented = true; }
  bool close_prevented() const { return m_close_prevented; }

 private:
  bool m_close_prevented = false;
};

using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;

  // Destroys the window at once, without a close request; its child web views go
  // with it. Delivers Destroyed (before or after this call returns).
  virtual Status destroy() = 0;

  virtual Status set_title(const std::string& title) = 0;
  virtual Result<std::string> title() = 0;

  // Physical pixels. The outer frame includes the window manager's decorations.
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Status set_inner_size(PhysicalSize size) = 0;
  virtual Status set_outer_position(PhysicalPosition position) = 0;

  // Whether a page of the window shows full screen (it asked to, and has not
  // left it yet): the window then covers its monitor, and where it is and how
  // large it is are not its own.
  virtual Result<bool> is_full_screen() = 0;

  virtual Status set_always_on_top(bool on_top) = 0;
  // Read back from the window manager's state where it keeps one.
  virtual Result<bool> is_always_on_top() = 0;

  // Hands the window to the window manager for a move or a resize with the mouse
  // button that is pressed now (the page's pointer-down that asked for it).
  virtual Status start_move_drag() = 0;
  virtual Status start_resize_drag(ResizeDirection direction) = 0;

  // The monitor that holds the largest part of the window, or none.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;

  // Adds a child web view at a logical position and size inside the window;
  // later children are drawn above earlier ones. Fails for a label in use.
  virtual Result<std::shared_ptr<WebView>> add_child(WebViewSettings settings, LogicalPosition position,
                                                     LogicalSize size) = 0;

  // Adds a handler for this window's events (main thread). Handlers live as long
  // as the window.
  virtual void on_event(WindowEventHandler handler) = 0;
};

}  // namespace wispane
