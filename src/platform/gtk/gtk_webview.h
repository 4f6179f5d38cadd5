#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/glib_util.h"
#include "platform/gtk/user_load.h"
#include "platform/gtk/view_drawing.h"
#include "platform/link_clicks.h"
#include "platform/main_frame_load.h"
#include "platform/press_record.h"
#include "platform/webview.h"

namespace wispane::gtk {

class GtkApp;
class GtkWindowImpl;

// A WebKitWebView with its own user content manager carrying the invoke bridge
// (gtk_invoke_bridge). This object wires the engine's signals, translates each
// into a call of the named objects it holds (MainFrameLoad, PressRecord,
// LinkClicks, UserLoad, ViewDrawing) or a question to its handlers, and carries
// out the operations of WebView.
class GtkWebViewImpl final : public WebView, public std::enable_shared_from_this<GtkWebViewImpl> {
 public:
  // Main thread. Builds the view and starts loading its page.
  static Result<std::shared_ptr<GtkWebViewImpl>> create(GtkApp& app, GtkWindowImpl& window,
                                                        WebViewSettings settings);
  ~GtkWebViewImpl() override;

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

  GtkWidget* widget() const { return GTK_WIDGET(m_view.get()); }
  // The view behind an engine view of ours; null for any other (or once destroyed).
  static GtkWebViewImpl* of(WebKitWebView* view);
  // Where the window's layout placed the view (main thread).
  void set_layout_parent(GtkWidget* layout, LogicalPosition position, LogicalSize size);
  // Main thread, as the window the view is laid out in goes and before GTK
  // destroys the view with it: a view of the program's own pages is kept, blank
  // and unparented, for a page of a later window (LocalPageProcess::keep_spare).
  // Either way this object is done with the view as if it had been destroyed.
  void leave_with_window();
  // Asks the view's handler whether the page may have `request` (main thread).
  bool ask_user_action(const UserActionRequest& request);
  // Whose request a download of `source` is: the user's main-frame load that
  // the view just offered as a download, or the page's.
  DownloadSource take_download_source(const std::string& source);
  // A download of `source` started: the links clicked in the same go just
  // before it, which the engine dropped (LinkClicks). Answered once.
  std::vector<std::string> take_dropped_links(const std::string& source);
  // Downloads `links`, each judged by the download rules as any download is.
  void download_links(const std::vector<std::string>& links);
  // Main thread, for a page of the program's own whose web process ended:
  // the view is replaced by a new one in the same place, in the process of the
  // local pages' anchor (a new one when there is none), and loads its page.
  // Nothing happens to a view whose process runs.
  void load_anew();
  // The order in which the views were made: a window draws the views it holds
  // in that order, and views made anew must keep it.
  uint64_t serial() const { return m_serial; }

 private:
  GtkWebViewImpl(GtkApp& app, const std::string& window_label, WebViewSettings settings);
  template <typename F>
  auto on_main(F fn);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer self);
  static void on_uri(GObject*, GParamSpec*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint time,
                                    gpointer self);
  bool is_foreign_drag(GdkDragContext* context) const;
  static void on_title(GObject*, GParamSpec*, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer self);
  // A load the program asked for (an address the user gave, reload, back,
  // forward, a window restored): the next main-frame load to start is the
  // user's (PressRecord::note_load_asked). Not while a page's own request (a
  // pop-up) is handled.
  void ask_load();
  static gboolean on_full_screen(WebKitWebView*, gpointer self);
  static gboolean on_full_screen_left(WebKitWebView*, gpointer self);
  static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  // Connects the view's signals (and makes its load guard, in a content view).
  void connect_view();
  // Puts the view into its window's layout at its place and size.
  void put_in_layout();
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer self);
  // A pointer button or key pressed in the page itself.
  void note_page_press();
  static void on_destroy(GtkWidget*, gpointer self);
  // The view is gone for this object: out of the tables, its handlers
  // disconnected, its reference dropped.
  void let_go_of_view();

  GtkApp& m_app;
  const std::string m_label;
  const std::string m_window_label;
  const WebViewKind m_kind;
  const std::string m_initial_url;
  WebViewHandlers m_handlers;
  GRef<WebKitWebView> m_view;  // null once destroyed
  SignalConnections m_signals;  // on the view and its content manager
  GtkWidget* m_layout = nullptr;
  LogicalPosition m_position;
  LogicalSize m_size;
  std::weak_ptr<GtkWindowImpl> m_window;
  std::shared_ptr<GtkWebViewImpl> m_self;  // alive until the widget is destroyed
  gint64 m_last_key_press = 0;  // monotonic microseconds of the last key handed to the page; 0 before any
  PressRecord m_presses;
  bool m_page_request = false;  // a page's own request (a pop-up) is being handled
  LinkClicks m_link_clicks;

  // Asks the engine for a load the program asks for: in a content view one the
  // user asked for goes through m_user_load, so that the page cannot hold it back.
  Status request_load(UserLoad::Kind kind, const std::string& target);
  // Shows why the load of `address` failed in its place.
  void show_error_page(const std::string& address, const char* message);
  void allow(WebKitPolicyDecision* decision, const std::string& uri, bool link_click = false);
  gboolean decide_response(WebKitPolicyDecision* decision);
  // What the view shows now, for the end of a load.
  ShownPage shown_page() const;
  // Tells the handlers of a load's start or end.
  void report(const PageLoadEvent& event);
  MainFrameLoad m_loads;
  ViewDrawing m_drawing;
  std::shared_ptr<UserLoad> m_user_load;  // content views only
  const uint64_t m_serial;
  bool m_process_ended = false;  // until the view is made anew or loads again
};

}  // namespace wispane::gtk
