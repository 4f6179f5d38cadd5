#pragma once

// The one web process the program's own pages share (launcher, settings,
// toolbars, borders): the anchor view every new local page is related to, the
// views closed windows left for later windows, and the pages made anew when
// that process ended. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/glib_util.h"
#include "platform/gtk/webkit_ref.h"

namespace wispane::gtk {

class GtkApp;

class LocalPageProcess {
 public:
  explicit LocalPageProcess(GtkApp& app);
  ~LocalPageProcess();
  LocalPageProcess(const LocalPageProcess&) = delete;
  LocalPageProcess& operator=(const LocalPageProcess&) = delete;

  // The view whose process every local page shares: none until the first,
  // and none once it is gone. Held weakly: the view is its page's to keep.
  WebKitWebView* anchor() const { return m_anchor; }
  // A local page's view was made (or made anew): the anchor when there is none.
  void view_made(WebKitWebView* view);
  // A view left the program's table (`gone`, its widget): when it was the
  // anchor, any other live local page takes its place.
  void view_left(GtkWidget* gone);

  // A view of the program's own pages whose window went (unparented, its
  // handlers gone), kept to show a page of a later window instead of a new
  // view (see kSpareLocalViews): its page is replaced by a blank document.
  // False, taking nothing, when enough are kept already or when the view
  // composites.
  bool keep_spare(WebKitWebView* view);
  // A kept view whose page has gone (none while its blank document is still
  // coming: until then its page may still talk); none when none is kept. A
  // kept view never composites.
  GRef<WebKitWebView> take_spare();

  // The process ended (its view `label` was told, for `reason`). No view is
  // made in it any more, kept views of it are dropped, and soon after, once
  // every view of it was told, one "WEB_PROCESS_ENDED" line names them all and
  // every local page whose process ended is made anew, so that they share one
  // new process again.
  void ended(const std::string& label, std::string_view reason);

 private:
  void set_anchor(WebKitWebView* view);
  static void on_spare_view_load(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_recover(gpointer self);
  void recover();

  GtkApp& m_app;
  WebKitWebView* m_anchor = nullptr;  // a weak pointer: cleared as the view goes
  struct SpareView {
    GRef<WebKitWebView> view;
    bool blank = false;  // the blank document has replaced its page
  };
  std::vector<SpareView> m_spares;
  guint m_recovery = 0;  // the pending recovery of the local pages, if any
  std::string m_ended_labels;  // the views told of the end, for its line
  std::string m_ended_reason;
};

}  // namespace wispane::gtk
