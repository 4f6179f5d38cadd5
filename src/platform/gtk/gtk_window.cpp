#include "platform/gtk/gtk_window.h"

#include <cmath>
#include <cstdlib>

#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_webview.h"

// Last: Xlib defines Status (and more) as macros; ours is a type.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#undef Status

namespace wispane::gtk {

namespace {

constexpr const char* kWindowGone = "窗口已关闭";
// How often the pointer is read while the window manager moves or resizes
// the window.
constexpr guint kDragWatchMs = 20;
// The action of _NET_WM_MOVERESIZE that ends a move or resize under way.
constexpr long kMoveResizeCancel = 11;

int to_app_pixels(double physical, double scale) { return static_cast<int>(std::lround(physical / scale)); }

GdkWindowEdge edge_of(ResizeDirection direction) {
  switch (direction) {
    case ResizeDirection::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeDirection::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeDirection::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeDirection::West: return GDK_WINDOW_EDGE_WEST;
    case ResizeDirection::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeDirection::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeDirection::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeDirection::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// A composited web view redraws a part of itself upside down: asked to paint
// a band that does not reach its bottom edge, it paints the band mirrored
// within its height, so the band itself keeps what was below (seen when a
// view above it, such as the toolbar reaching down, repaints). Any redraw that
// touches part of a composited child is widened to the whole child, which
// that view paints right. `region` is in the coordinates of `surface`'s own
// widget, which holds `layout` or is it.
void widen_to_composited_children(GtkWidget* surface, GtkWidget* layout, cairo_region_t* region) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
  // Widening for one child can touch another; the pass repeats until none grows.
  for (bool grown = true; grown;) {
    grown = false;
    for (GList* item = children; item; item = item->next) {
      auto* child = GTK_WIDGET(item->data);
      if (!WEBKIT_IS_WEB_VIEW(child) || !gtk_widget_get_visible(child)) continue;
      if (webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(child))) ==
          WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
        continue;
      GtkAllocation a;
      gtk_widget_get_allocation(child, &a);
      if (surface != layout && !gtk_widget_translate_coordinates(child, surface, 0, 0, &a.x, &a.y)) continue;
      const cairo_rectangle_int_t whole{a.x, a.y, a.width, a.height};
      if (cairo_region_contains_rectangle(region, &whole) == CAIRO_REGION_OVERLAP_PART) {
        cairo_region_union_rectangle(region, &whole);
        grown = true;
      }
    }
  }
  g_list_free(children);
}

// Redraws the views ask for themselves reach the layout's own window.
void widen_in_layout(GdkWindow* bin, cairo_region_t* region) {
  gpointer owner = nullptr;
  gdk_window_get_user_data(bin, &owner);
  if (owner && GTK_IS_LAYOUT(owner)) widen_to_composited_children(GTK_WIDGET(owner), GTK_WIDGET(owner), region);
}

// What the X server asks to be drawn again (a window above moved away, the
// window resized) reaches the window's own, outermost window alone: a band
// uncovered across the toolbar would be left upside down.
void widen_in_window(GdkWindow* outer, cairo_region_t* region) {
  gpointer owner = nullptr;
  gdk_window_get_user_data(outer, &owner);
  if (!owner || !GTK_IS_WINDOW(owner)) return;
  GtkWidget* layout = gtk_bin_get_child(GTK_BIN(owner));
  if (layout && GTK_IS_LAYOUT(layout)) widen_to_composited_children(GTK_WIDGET(owner), layout, region);
}

}  // namespace

template <typename F>
auto GtkWindowImpl::on_main(F fn) {
  return m_app.call_on_main(std::move(fn));
}

GtkWindowImpl::GtkWindowImpl(GtkApp& app, std::string label) : m_app(app), m_label(std::move(label)) {}

GtkWindowImpl::~GtkWindowImpl() {
  forget_press();
  if (m_drag_watch) g_source_remove(m_drag_watch);
}

Result<std::shared_ptr<GtkWindowImpl>> GtkWindowImpl::create(GtkApp& app, const WindowSettings& s) {
  std::shared_ptr<GtkWindowImpl> self(new GtkWindowImpl(app, s.label));
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  self->m_window = widget;
  self->m_self = self;
  self->m_requested_on_top = s.always_on_top;
  self->m_last_scale = std::max(1, gtk_widget_get_scale_factor(widget));
  gtk_window_set_title(window, s.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(std::lround(s.inner_size.width)),
                              static_cast<int>(std::lround(s.inner_size.height)));
  if (s.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(std::lround(s.min_inner_size->width));
    hints.min_height = static_cast<int>(std::lround(s.min_inner_size->height));
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window, s.resizable);
  gtk_window_set_decorated(window, s.decorations);
  gtk_window_set_keep_above(window, s.always_on_top);
  gtk_window_set_focus_on_map(window, s.focused);
  if (s.center) {
    // Centred on the primary monitor's work area (the desktop's own centring
    // would pick the monitor under the pointer).
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!primary && display && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
    if (primary) {
      GdkRectangle area;
      gdk_monitor_get_workarea(primary, &area);
      const int w = static_cast<int>(std::lround(s.inner_size.width));
      const int h = static_cast<int>(std::lround(s.inner_size.height));
      const int x = area.x + std::max(0, (area.width - w) / 2);
      const int y = area.y + std::max(0, (area.height - h) / 2);
      gtk_window_move(window, x, y);
      self->m_frame_position = PhysicalPosition{x * self->m_last_scale, y * self->m_last_scale};
    } else {
      gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
  }
  gtk_widget_add_events(widget,
                        GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  GtkWindowImpl* raw = self.get();
  SignalConnections& on = self->m_signals;
  on.connect(widget, "delete-event", G_CALLBACK(&GtkWindowImpl::on_delete), raw);
  on.connect(widget, "configure-event", G_CALLBACK(&GtkWindowImpl::on_configure), raw);
  on.connect(widget, "map-event", G_CALLBACK(&GtkWindowImpl::on_map), raw);
  on.connect(widget, "unmap-event", G_CALLBACK(&GtkWindowImpl::on_unmap), raw);
  on.connect(widget, "focus-in-event", G_CALLBACK(&GtkWindowImpl::on_focus_in), raw);
  on.connect(widget, "enter-notify-event", G_CALLBACK(&GtkWindowImpl::on_crossing), raw);
  on.connect(widget, "leave-notify-event", G_CALLBACK(&GtkWindowImpl::on_crossing), raw);
  on.connect(widget, "show", G_CALLBACK(&GtkWindowImpl::on_show), raw);
  on.connect(widget, "focus-out-event", G_CALLBACK(&GtkWindowImpl::on_focus_out), raw);
  on.connect(widget, "key-press-event", G_CALLBACK(&GtkWindowImpl::on_key_press), raw);
  on.connect(widget, "notify::scale-factor", G_CALLBACK(&GtkWindowImpl::on_scale), raw);
  on.connect(widget, "destroy", G_CALLBACK(&GtkWindowImpl::on_destroy), raw);
  on.connect(widget, "window-state-event",
             G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer p) -> gboolean {
               // The window manager's answer is the state we report from now on.
               if (e->changed_mask & GDK_WINDOW_STATE_ABOVE)
                 static_cast<GtkWindowImpl*>(p)->m_requested_on_top =
                     (e->new_window_state & GDK_WINDOW_STATE_ABOVE) != 0;
               return FALSE;
             }),
             raw);
  if (!s.page_url) {
    // Below its web views the window is white, as a browser's page is where it
    // paints nothing: a page that sets no background shows it through its
    // transparent view, or gets it as its view's own colour (see
    // GtkWebViewImpl::window_background), whatever the desktop's theme.
    auto white = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(white.get(), "window { background-color: #ffffff; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(white.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    self->m_layout = gtk_layout_new(nullptr, nullptr);
    g_signal_connect_after(self->m_layout, "realize", G_CALLBACK(+[](GtkWidget* layout, gpointer) {
                             gdk_window_set_invalidate_handler(gtk_layout_get_bin_window(GTK_LAYOUT(layout)),
                                                               &widen_in_layout);
                           }),
                           nullptr);
    g_signal_connect_after(widget, "realize", G_CALLBACK(+[](GtkWidget* outer, gpointer) {
                             gdk_window_set_invalidate_handler(gtk_widget_get_window(outer), &widen_in_window);
                           }),
                           nullptr);
    gtk_container_add(GTK_CONTAINER(widget), self->m_layout);
    gtk_widget_show(self->m_layout);
  }
  return self;
}

Status GtkWindowImpl::finish_creation(const WindowSettings& settings) {
  if (settings.page_url) {
    WebViewSettings page{settings.label, *settings.page_url, WebViewKind::LocalPage, {}};
    auto view = TRY(GtkWebViewImpl::create(m_app, *this, std::move(page)));
    m_page = view->widget();
    gtk_container_add(GTK_CONTAINER(m_window), m_page);
    gtk_widget_show(m_page);
    m_children.push_back(view);
  }
  if (settings.visible) gtk_widget_show(m_window);
  return ok();
}

// --- events --------------------------------------------------------------------

void GtkWindowImpl::deliver(WindowEvent& event) {
  auto keep = shared_from_this();
  if (m_app.hooks().on_window_event) m_app.hooks().on_window_event(m_app, *this, event);
  // Copied: a handler may add handlers.
  auto handlers = m_handlers;
  for (auto& handler : handlers) handler(*this, event);
}

gboolean GtkWindowImpl::on_delete(GtkWidget*, GdkEvent*, gpointer p) {
  auto* self = static_cast<GtkWindowImpl*>(p);
  WindowEvent event;
  event.kind = WindowEventKind::CloseRequested;
  self->deliver(event);
  if (!event.close_prevented() && self->m_window) gtk_widget_destroy(self->m_window);
  return TRUE;  // the destruction, if any, is ours
}

double GtkWindowImpl::current_scale() const { return m_window ? std::max(1, gtk_widget_get_scale_factor(m_window)) : 1; }

PhysicalSize GtkWindowImpl::current_inner_size() const {
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(m_window), &w, &h);
  const double scale = current_scale();
  return {static_cast<uint32_t>(std::max(0.0, w * scale)), static_cast<uint32_t>(std::max(0.0, h * scale))};
}

PhysicalPosition GtkWindowImpl::live_frame_position() const {
  GdkRectangle frame{};
  if (GdkWindow* gdk = m_window ? gtk_widget_get_window(m_window) : nullptr) gdk_window_get_frame_extents(gdk, &frame);
  const double scale = current_scale();
  return {static_cast<int32_t>(frame.x * scale), static_cast<int32_t>(frame.y * scale)};
}

void GtkWindowImpl::note_frame_position(PhysicalPosition position, bool first_since_map) {
  m_frame_position = position;
  // The first position after mapping counts as a move even when it is the one
  // asked for: only now is it known to be where the window manager put it.
  if (!first_since_map && position == m_last_position) return;
  m_last_position = position;
  WindowEvent event;
  event.kind = WindowEventKind::Moved;
  event.position = position;
  deliver(event);
}

gboolean GtkWindowImpl::on_configure(GtkWidget*, GdkEventConfigure* e, gpointer p) {
  auto* self = static_cast<GtkWindowImpl*>(p);
  const double scale = self->current_scale();
  const PhysicalSize size{static_cast<uint32_t>(std::max(0.0, e->width * scale)),
                          static_cast<uint32_t>(std::max(0.0, e->height * scale))};
  // Before the window manager has mapped the window its frame is not placed
  // yet; the map notification reports the position instead.
  if (self->m_on_screen) self->note_frame_position(self->live_frame_position(), false);
  if (size != self->m_last_size && self->m_window) {
    const bool first = self->m_last_size == PhysicalSize{};
    self->m_last_size = size;
    if (!first) {
      WindowEvent event;
      event.kind = WindowEventKind::Resized;
      event.inner_size = size;
      event.scale_factor = scale;
      self->deliver(event);
    }
  }
  return FALSE;
}

gboolean GtkWindowImpl::on_map(GtkWidget*, GdkEvent*, gpointer p) {
  auto* self = static_cast<GtkWindowImpl*>(p);
  // A map that arrives after the window was hidden again is stale.
  if (!self->m_window || !gtk_widget_get_visible(self->m_window)) return FALSE;
  self->m_on_screen = true;
  self->note_frame_position(self->live_frame_position(), true);
  return FALSE;
}

gboolean GtkWindowImpl::on_unmap(GtkWidget*, GdkEvent*, gpointer p) {
  static_cast<GtkWindowImpl*>(p)->m_on_screen = false;
  return FALSE;
}

gboolean GtkWindowImpl::on_crossing(GtkWidget*, GdkEventCrossing* crossing, gpointer p) {
  const bool entered = crossing->type == GDK_ENTER_NOTIFY;
  // Between the window itself and a widget window inside it the pointer stays
  // inside; only crossings of the window's outline count.
  if (!entered && crossing->detail == GDK_NOTIFY_INFERIOR && crossing->mode == GDK_CROSSING_NORMAL) return FALSE;
  WindowEvent event;
  event.kind = WindowEventKind::PointerCrossed;
  // A crossing made by a grab (ours or another program's) says nothing about
  // where the pointer goes next; one that ends a grab is an ordinary entry.
  event.pointer_settled_inside =
      entered && (crossing->mode == GDK_CROSSING_NORMAL || crossing->mode == GDK_CROSSING_UNGRAB);
  static_cast<GtkWindowImpl*>(p)->deliver(event);
  return FALSE;
}

void GtkWindowImpl::on_show(GtkWidget*, gpointer p) {
  WindowEvent event;
  event.kind = WindowEventKind::Shown;
  static_cast<GtkWindowImpl*>(p)->deliver(event);
}

gboolean GtkWindowImpl::on_focus_in(GtkWidget*, GdkEvent*, gpointer p) {
  WindowEvent event;
  event.kind = WindowEventKind::Focused;
  static_cast<GtkWindowImpl*>(p)->deliver(event);
  return FALSE;
}

// Keys come to the window before its focused widget. A lone modifier is no
// input of its own: it is what the user holds for a global shortcut, whose key
// the desktop takes before any window sees it.
gboolean GtkWindowImpl::on_key_press(GtkWidget*, GdkEventKey* key, gpointer p) {
  if (key->is_modifier) return FALSE;
  WindowEvent event;
  event.kind = WindowEventKind::UserInput;
  static_cast<GtkWindowImpl*>(p)->deliver(event);
  return FALSE;
}

gboolean GtkWindowImpl::on_focus_out(GtkWidget*, GdkEvent*, gpointer p) {
  auto* self = static_cast<GtkWindowImpl*>(p);
  WindowEvent event;
  event.kind = WindowEventKind::FocusLost;
  event.desktop_keeps_active = self->is_desktop_active_window();
  self->deliver(event);
  return FALSE;
}

// The window manager's active window (_NET_ACTIVE_WINDOW on the root), read
// now: a keyboard grab takes the keyboard focus from the window without the
// desktop making another window active.
bool GtkWindowImpl::is_desktop_active_window() const {
  GdkWindow* gdk = m_window ? gtk_widget_get_window(m_window) : nullptr;
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return false;
  GdkDisplay* display = gdk_window_get_display(gdk);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(gdk)));
  gdk_x11_display_error_trap_push(display);
  const int read = XGetWindowProperty(xdisplay, root, property, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                      &after, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  bool active = false;
  if (read == Success && data && type == XA_WINDOW && format == 32 && items == 1)
    active = *reinterpret_cast<::Window*>(data) == GDK_WINDOW_XID(gdk);
  if (data) XFree(data);
  return active;
}

void GtkWindowImpl::on_scale(GObject*, GParamSpec*, gpointer p) {
  auto* self = static_cast<GtkWindowImpl*>(p);
  if (!self->m_window) return;
  const int scale = static_cast<int>(self->current_scale());
  if (scale == self->m_last_scale) return;
  self->m_last_scale = scale;
  WindowEvent event;
  event.kind = WindowEventKind::ScaleFactorChanged;
  event.scale_factor = scale;
  event.inner_size = self->current_inner_size();
  self->deliver(event);
}

void GtkWindowImpl::on_destroy(GtkWidget*, gpointer p) {
  auto* self = static_cast<GtkWindowImpl*>(p);
  std::shared_ptr<GtkWindowImpl> keep = std::move(self->m_self);
  if (!keep) return;
  WindowEvent event;
  event.kind = WindowEventKind::Destroyed;
  self->deliver(event);
  // GTK destroys the children once the window's own handlers have run.
  for (const auto& child : self->m_children) child->leave_with_window();
  self->m_signals.disconnect_all();
  if (self->m_drag_watch) g_source_remove(std::exchange(self->m_drag_watch, 0));
  self->m_window = nullptr;
  self->m_layout = nullptr;
  self->m_page = nullptr;
  self->m_children.clear();
  self->m_app.forget_window(self->m_label);
}

void GtkWindowImpl::on_event(WindowEventHandler handler) {
  if (!m_app.is_main_thread()) {
    (void)m_app.call_on_main([&] { on_event(std::move(handler)); });
    return;
  }
  m_handlers.push_back(std::move(handler));
}

void GtkWindowImpl::note_button_press(GtkWidget* view, const GdkEventButton* press) {
  m_press_button = press->button;
  m_press_time = press->time;
  m_press_released = false;
  // A double click's second press comes as two events; the plain one is kept.
  if (press->type != GDK_BUTTON_PRESS) return;
  forget_press();
  m_press_event = gdk_event_copy(reinterpret_cast<const GdkEvent*>(press));
  m_press_view = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&m_press_view));
  WindowEvent event;
  event.kind = WindowEventKind::UserInput;
  deliver(event);
}

void GtkWindowImpl::note_button_release(const GdkEventButton* release) {
  if (release->button != m_press_button) return;
  m_press_released = true;
  m_release_x = release->x_root;
  m_release_y = release->y_root;
}

void GtkWindowImpl::forget_press() {
  if (m_press_view) g_object_remove_weak_pointer(G_OBJECT(m_press_view), reinterpret_cast<gpointer*>(&m_press_view));
  m_press_view = nullptr;
  if (m_press_event) gdk_event_free(m_press_event);
  m_press_event = nullptr;
}

// Once the window manager runs a move or resize, it holds the pointer and the
// button's release never reaches the view that was pressed. The engine would
// still count the button as held and take the next press on that view for a
// second button of the same gesture, so the page would see no press at all
// (every second drag lost). The view is told the press ended instead.
void GtkWindowImpl::end_press_in_view() {
  if (m_press_event && m_press_view) {
    GdkEvent* release = gdk_event_copy(m_press_event);
    release->type = GDK_BUTTON_RELEASE;
    const guint button = release->button.button;
    if (button >= 1 && button <= 5) release->button.state |= GDK_BUTTON1_MASK << (button - 1);
    gtk_widget_event(m_press_view, release);
    gdk_event_free(release);
  }
  forget_press();
}

// --- operations ------------------------------------------------------------------

Status GtkWindowImpl::show() {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    if (!gtk_widget_get_visible(m_window) && m_frame_position) {
      // GTK only sends a position it has not sent before: a window that the
      // window manager moved and that was then asked back to its old place
      // would come back where it was hidden. So the X window is put where it
      // is meant to be before it is mapped again.
      const double scale = current_scale();
      const int x = to_app_pixels(m_frame_position->x, scale);
      const int y = to_app_pixels(m_frame_position->y, scale);
      gtk_window_move(GTK_WINDOW(m_window), x, y);
      if (GdkWindow* gdk = gtk_widget_get_window(m_window)) gdk_window_move(gdk, x, y);
    }
    gtk_widget_show(m_window);
    return ok();
  });
}

Status GtkWindowImpl::hide() {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    if (m_on_screen) m_frame_position = live_frame_position();
    m_on_screen = false;
    gtk_widget_hide(m_window);
    return ok();
  });
}

Status GtkWindowImpl::unminimize() {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    gtk_window_deiconify(GTK_WINDOW(m_window));
    return ok();
  });
}

Status GtkWindowImpl::set_focus() {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    gtk_window_present_with_time(GTK_WINDOW(m_window), GDK_CURRENT_TIME);
    return ok();
  });
}

Result<bool> GtkWindowImpl::is_visible() {
  return on_main([&]() -> Result<bool> {
    if (!m_window) return Error{kWindowGone};
    return gtk_widget_get_visible(m_window) != FALSE;
  });
}

Result<bool> GtkWindowImpl::is_minimized() {
  return on_main([&]() -> Result<bool> {
    if (!m_window) return Error{kWindowGone};
    GdkWindow* gdk = gtk_widget_get_window(m_window);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

void GtkWindowImpl::end_page_full_screen() {
  if (!m_page_full_screen) return;
  m_page_full_screen = false;
  if (m_window) gtk_window_unfullscreen(GTK_WINDOW(m_window));
}

Result<bool> GtkWindowImpl::is_full_screen() {
  return on_main([&]() -> Result<bool> {
    if (!m_window) return Error{kWindowGone};
    GdkWindow* gdk = gtk_widget_get_window(m_window);
    return m_page_full_screen || (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  });
}

Status GtkWindowImpl::destroy() {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    gtk_widget_destroy(m_window);
    return ok();
  });
}

Status GtkWindowImpl::set_title(const std::string& title) {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    return ok();
  });
}

Result<std::string> GtkWindowImpl::title() {
  return on_main([&]() -> Result<std::string> {
    if (!m_window) return Error{kWindowGone};
    const char* t = gtk_window_get_title(GTK_WINDOW(m_window));
    return std::string(t ? t : "");
  });
}

Result<PhysicalPosition> GtkWindowImpl::outer_position() {
  return on_main([&]() -> Result<PhysicalPosition> {
    if (!m_window) return Error{kWindowGone};
    if (m_on_screen) return live_frame_position();
    if (m_frame_position) return *m_frame_position;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
    const double scale = current_scale();
    return PhysicalPosition{static_cast<int32_t>(x * scale), static_cast<int32_t>(y * scale)};
  });
}

Result<PhysicalSize> GtkWindowImpl::inner_size() {
  return on_main([&]() -> Result<PhysicalSize> {
    if (!m_window) return Error{kWindowGone};
    return current_inner_size();
  });
}

Result<PhysicalSize> GtkWindowImpl::outer_size() {
  return on_main([&]() -> Result<PhysicalSize> {
    if (!m_window) return Error{kWindowGone};
    GdkWindow* gdk = gtk_widget_get_window(m_window);
    if (!gdk || !m_on_screen) return current_inner_size();
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    const double scale = current_scale();
    return PhysicalSize{static_cast<uint32_t>(std::max(0.0, frame.width * scale)),
                        static_cast<uint32_t>(std::max(0.0, frame.height * scale))};
  });
}

Result<double> GtkWindowImpl::scale_factor() {
  return on_main([&]() -> Result<double> {
    if (!m_window) return Error{kWindowGone};
    return current_scale();
  });
}

Status GtkWindowImpl::set_inner_size(PhysicalSize size) {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    const double scale = current_scale();
    gtk_window_resize(GTK_WINDOW(m_window), std::max(1, to_app_pixels(size.width, scale)),
                      std::max(1, to_app_pixels(size.height, scale)));
    return ok();
  });
}

Status GtkWindowImpl::set_outer_position(PhysicalPosition position) {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    const double scale = current_scale();
    gtk_window_move(GTK_WINDOW(m_window), to_app_pixels(position.x, scale), to_app_pixels(position.y, scale));
    // Off screen the window goes where it is asked to when it is shown; on
    // screen the window manager's answer comes as a configure notification.
    if (!m_on_screen) m_frame_position = position;
    return ok();
  });
}

Status GtkWindowImpl::set_always_on_top(bool on_top) {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    gtk_window_set_keep_above(GTK_WINDOW(m_window), on_top);
    m_requested_on_top = on_top;
    return ok();
  });
}

Result<bool> GtkWindowImpl::is_always_on_top() {
  // The requested state until the window manager reports its own (window-state-event).
  return on_main([&]() -> Result<bool> {
    if (!m_window) return Error{kWindowGone};
    return m_requested_on_top;
  });
}

// Whether the button of the last press is down now, as the X server has it
// (a release still queued for the window counts as done) and no release of it
// has reached a view.
bool GtkWindowImpl::pressed_button_held() const { return !m_press_released && pressed_button_down(); }

// The X server's answer alone: once a move has started, the release that the
// views are told of (end_press_in_view) is not the button's.
bool GtkWindowImpl::pressed_button_down() const {
  if (m_press_button < 1 || m_press_button > 5 || !m_window) return false;
  GdkWindow* gdk = gtk_widget_get_window(m_window);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdk || !pointer) return false;
  GdkModifierType mask{};
  gdk_device_get_state(pointer, gdk, nullptr, &mask);
  return (mask & (GDK_BUTTON1_MASK << (m_press_button - 1))) != 0;
}

// A window manager asked to move or resize the window with a button that is
// no longer down never sees that button's release: the window then follows
// the pointer, no button held, until the next click. That is what a tap on
// the title block would do, its release coming before the page's request. So
// nothing starts once the button is up, and a release that slips in between
// this check and the window manager's grab of the pointer is caught by
// watching the pointer: once the button is up, the window manager is told to
// end the move. When it has ended it itself (it saw the release, which the X
// server sent it before it could answer our reading), that changes nothing.
template <typename Begin>
void GtkWindowImpl::begin_pointer_drag(Begin begin) {
  if (!pressed_button_held()) {
    forget_press();
    return;
  }
  int x = 0, y = 0;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_window));
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  begin(x, y);
  end_press_in_view();
  if (m_drag_watch) g_source_remove(m_drag_watch);
  m_drag_watch = g_timeout_add(kDragWatchMs, &GtkWindowImpl::on_drag_watch, this);
}

gboolean GtkWindowImpl::on_drag_watch(gpointer p) {
  auto* self = static_cast<GtkWindowImpl*>(p);
  if (self->pressed_button_down()) return G_SOURCE_CONTINUE;
  self->m_drag_watch = 0;
  self->cancel_window_manager_drag();
  return G_SOURCE_REMOVE;
}

void GtkWindowImpl::cancel_window_manager_drag() {
  GdkWindow* gdk = m_window ? gtk_widget_get_window(m_window) : nullptr;
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
  GdkDisplay* display = gdk_window_get_display(gdk);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  XClientMessageEvent message{};
  message.type = ClientMessage;
  message.window = GDK_WINDOW_XID(gdk);
  message.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_MOVERESIZE");
  message.format = 32;
  message.data.l[2] = kMoveResizeCancel;
  message.data.l[3] = static_cast<long>(m_press_button);
  message.data.l[4] = 1;  // asked by an application
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(gdk))), False,
             SubstructureRedirectMask | SubstructureNotifyMask, reinterpret_cast<XEvent*>(&message));
  XFlush(xdisplay);
}

std::optional<std::pair<double, double>> GtkWindowImpl::press_point() const {
  if (!m_press_event) return std::nullopt;
  return std::make_pair(m_press_event->button.x_root, m_press_event->button.y_root);
}

void GtkWindowImpl::follow_pointer_since_press(double x, double y) {
  const auto from = press_point();
  GdkWindow* gdk = m_window ? gtk_widget_get_window(m_window) : nullptr;
  if (!from || !gdk) return;
  const int dx = static_cast<int>(std::lround(x - from->first));
  const int dy = static_cast<int>(std::lround(y - from->second));
  int threshold = 8;
  g_object_get(gtk_widget_get_settings(m_window), "gtk-dnd-drag-threshold", &threshold, nullptr);
  if (std::abs(dx) <= threshold && std::abs(dy) <= threshold) return;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  gtk_window_move(GTK_WINDOW(m_window), frame.x + dx, frame.y + dy);
  // At once: the window manager is to have the window there before it is
  // asked to move it on with the pointer.
  gdk_window_move(gdk, frame.x + dx, frame.y + dy);
}

// The page asks for the move only once its press has reached it, which on a
// busy machine can be after the hand has moved on, or let go. The window then
// first goes as far as the pointer went since the press, so that the point
// pressed stays under the pointer; a drag already let go of ends there.
Status GtkWindowImpl::start_move_drag() {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    if (m_press_released || !pressed_button_down()) {
      // A release the X server has but not yet this window happened where
      // the pointer is now.
      if (!m_press_released) {
        int x = 0, y = 0;
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_window));
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
          gdk_device_get_position(pointer, nullptr, &x, &y);
        m_release_x = x;
        m_release_y = y;
      }
      follow_pointer_since_press(m_release_x, m_release_y);
      forget_press();
      return ok();
    }
    begin_pointer_drag([&](int x, int y) {
      follow_pointer_since_press(x, y);
      gtk_window_begin_move_drag(GTK_WINDOW(m_window), static_cast<int>(m_press_button), x, y, m_press_time);
    });
    return ok();
  });
}

Status GtkWindowImpl::start_resize_drag(ResizeDirection direction) {
  return on_main([&]() -> Status {
    if (!m_window) return Error{kWindowGone};
    begin_pointer_drag([&](int x, int y) {
      gtk_window_begin_resize_drag(GTK_WINDOW(m_window), edge_of(direction), static_cast<int>(m_press_button), x, y,
                                   m_press_time);
    });
    return ok();
  });
}

Result<std::optional<Monitor>> GtkWindowImpl::current_monitor() {
  auto frame = TRY(on_main([&]() -> Result<std::pair<PhysicalPosition, PhysicalSize>> {
    if (!m_window) return Error{kWindowGone};
    return std::make_pair(TRY(outer_position()), TRY(outer_size()));
  }));
  const std::vector<Monitor> monitors = TRY(m_app.monitors());
  return monitor_holding_most_of(monitors, {frame.first.x, frame.first.y, frame.second.width, frame.second.height});
}

Result<std::shared_ptr<WebView>> GtkWindowImpl::add_child(WebViewSettings settings, LogicalPosition position,
                                                          LogicalSize size) {
  return on_main([&]() -> Result<std::shared_ptr<WebView>> {
    if (!m_window) return Error{kWindowGone};
    if (!m_layout) return Error{"这个窗口不能放置子 WebView"};
    auto view = TRY(GtkWebViewImpl::create(m_app, *this, std::move(settings)));
    view->set_layout_parent(m_layout, position, size);
    m_children.push_back(view);
    return std::shared_ptr<WebView>(view);
  });
}

}  // namespace wispane::gtk
