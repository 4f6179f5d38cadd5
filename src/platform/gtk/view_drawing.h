#pragma once

// How one web view is drawn over what lies below it: a transparent
// background, the whole view's opacity, and showing through (see
// WebView::set_background_transparent, set_view_opacity, set_see_through).
// Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/webkit_ref.h"
#include "platform/webview.h"

namespace wispane::gtk {

class GtkApp;

class ViewDrawing {
 public:
  // `view` is the owner's engine view, read at every call: it may be made anew.
  ViewDrawing(GtkApp& app, WebViewKind kind, const GRef<WebKitWebView>& view);
  ~ViewDrawing();
  ViewDrawing(const ViewDrawing&) = delete;
  ViewDrawing& operator=(const ViewDrawing&) = delete;

  void set_background_transparent();
  // Answers the opacity the page itself is still to be given.
  double set_view_opacity(double opacity);
  void set_see_through(bool on);
  bool see_through() const { return m_see_through; }
  // The view goes, or starts anew: a pending end of showing through is
  // dropped, and the view is taken as not showing through (its background
  // is the caller's to set).
  void forget();

 private:
  static gboolean on_see_through_over(gpointer self);
  void end_see_through();
  // Whether this is a content view drawn without the engine's compositing:
  // such a view paints its window's background and draws its own opacity.
  bool content_drawn_plain();
  // The colour the view's window draws below its children.
  GdkRGBA window_background();

  GtkApp& m_app;
  const WebViewKind m_kind;
  const GRef<WebKitWebView>& m_view;
  bool m_see_through = false;
  guint m_see_through_end = 0;  // the pending end of showing through, if any
  GdkRGBA m_own_background{1, 1, 1, 1};
};

}  // namespace wispane::gtk
