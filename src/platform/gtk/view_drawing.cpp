#include "platform/gtk/view_drawing.h"

#include <utility>

#include "platform/gtk/gtk_app.h"

namespace wispane::gtk {

namespace {

// How long a view that stopped showing through keeps its clear background:
// the toolbar collapses and expands again as the pointer crosses the gaps
// between its buttons, and each change of the background repaints the view.
constexpr guint kSeeThroughLingerMs = 4000;

}  // namespace

ViewDrawing::ViewDrawing(GtkApp& app, WebViewKind kind, const GRef<WebKitWebView>& view)
    : m_app(app), m_kind(kind), m_view(view) {}

ViewDrawing::~ViewDrawing() {
  if (m_see_through_end) g_source_remove(m_see_through_end);
}

void ViewDrawing::forget() {
  if (m_see_through_end) g_source_remove(std::exchange(m_see_through_end, 0));
  m_see_through = false;
}

void ViewDrawing::set_background_transparent() {
  if (content_drawn_plain()) {
    // Drawn without compositing, the engine fills a transparent background
    // black. A content view is the lowest child of its window and the
    // window is opaque, so all that lies below the view is the window's own
    // background: painted by the view itself, it looks the same.
    const GdkRGBA below = window_background();
    webkit_web_view_set_background_color(m_view.get(), &below);
    return;
  }
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(m_view.get(), &clear);
}

double ViewDrawing::set_view_opacity(double opacity) {
  if (!content_drawn_plain()) return opacity;
  // GTK draws the view into a group and lays it over the window at that
  // opacity, without the engine's compositing; the page stays opaque, as
  // a page's opacity would not reach its own background here.
  gtk_widget_set_opacity(GTK_WIDGET(m_view.get()), opacity);
  return 1.0;
}

bool ViewDrawing::content_drawn_plain() {
  return m_kind == WebViewKind::ContentPage &&
         webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(m_view.get())) ==
         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

GdkRGBA ViewDrawing::window_background() {
  GdkRGBA colour{1, 1, 1, 1};
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(m_view.get()));
  if (!window || !gtk_widget_is_toplevel(window)) return colour;
  GtkStyleContext* style = gtk_widget_get_style_context(window);
  GdkRGBA* drawn = nullptr;
  gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &drawn,
                        nullptr);
  if (drawn) {
    colour = *drawn;
    gdk_rgba_free(drawn);
  }
  // The window is opaque whatever its style says, and a view background that
  // is not would be filled black.
  colour.alpha = 1;
  return colour;
}

void ViewDrawing::set_see_through(bool on) {
  if (!on) {
    if (m_see_through && !m_see_through_end)
      m_see_through_end = g_timeout_add(kSeeThroughLingerMs, &ViewDrawing::on_see_through_over, this);
    return;
  }
  if (m_see_through_end) g_source_remove(std::exchange(m_see_through_end, 0));
  if (m_see_through) return;
  m_see_through = true;
  webkit_web_view_get_background_color(m_view.get(), &m_own_background);
  // NOTE: once composited, a view stays so for as long as it lives. The
  // engine's web process does not survive a page that leaves compositing
  // and is resized within the next few seconds (its discarded compositor is
  // still asked to draw), and every page of ours shares that process: the
  // toolbar left it 4 s after folding, and a window resized just then took
  // the launcher and every toolbar with it.
  WebKitSettings* composited = m_app.see_through_settings();
  if (m_kind == WebViewKind::LocalPage && composited && webkit_web_view_get_settings(m_view.get()) != composited)
    webkit_web_view_set_settings(m_view.get(), composited);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(m_view.get(), &clear);
}

gboolean ViewDrawing::on_see_through_over(gpointer p) {
  auto* self = static_cast<ViewDrawing*>(p);
  self->m_see_through_end = 0;
  self->end_see_through();
  return G_SOURCE_REMOVE;
}

void ViewDrawing::end_see_through() {
  if (!m_view || !m_see_through) return;
  m_see_through = false;
  webkit_web_view_set_background_color(m_view.get(), &m_own_background);
}

}  // namespace wispane::gtk
