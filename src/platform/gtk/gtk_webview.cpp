#include "platform/gtk/gtk_webview.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "base/diag.h"
#include "platform/gtk/glib_util.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_invoke_bridge.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/print_dialog.h"
#include "platform/gtk/script_dialog.h"
#include "platform/gtk/webkit_ref.h"
#include "platform/local_origin.h"

namespace wispane::gtk {

namespace {

// Far longer than the page of a view of ours takes to answer a key press.
constexpr gint64 kKeyAnswerMs = 2000;
constexpr const char* kImplKey = "wispane-webview";

// The engine's own words for a port it keeps from web pages.
constexpr const char* kRestrictedPortText = "Not allowed to use restricted network port";

enum class Step { Back, Forward };

// The address a step through the view's history goes to ("" when there is none).
std::string history_target(WebKitWebView* view, Step step) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  WebKitBackForwardListItem* item = step == Step::Back ? webkit_back_forward_list_get_back_item(list)
                                                       : webkit_back_forward_list_get_forward_item(list);
  const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
  return uri ? uri : "";
}

// Failures that leave the page as it was: nothing to explain to the user.
bool needs_error_page(const GError* error) {
  return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
         !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
         !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

std::string error_page_html(const char* message) {
  gchar* escaped = g_markup_escape_text(message ? message : "", -1);
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>";
  html += escaped;
  html += "</body></html>";
  g_free(escaped);
  return html;
}

// Main thread only, as every view is made there.
uint64_t next_serial() {
  static uint64_t serial = 0;
  return ++serial;
}

}  // namespace

template <typename F>
auto GtkWebViewImpl::on_main(F fn) {
  return m_app.call_on_main(std::move(fn));
}

GtkWebViewImpl::GtkWebViewImpl(GtkApp& app, const std::string& window_label, WebViewSettings settings)
    : m_app(app),
      m_label(std::move(settings.label)),
      m_window_label(window_label),
      m_kind(settings.kind),
      m_initial_url(resolve_page_url(settings.url)),
      m_handlers(std::move(settings.handlers)),
      m_presses(system_monotonic_clock()),
      m_link_clicks(system_monotonic_clock()),
      m_loads(m_presses),
      m_drawing(app, m_kind, m_view),
      m_serial(next_serial()) {}

GtkWebViewImpl::~GtkWebViewImpl() = default;

namespace {

// NOTE: the engine gives every web view a hidden text view of its own, from
// which it reads the key bindings, and keeps a reference to it after the web
// view is gone: some 20 KiB with every view made (the text view's buffer,
// style, fonts and signal handlers), the most of what a browser window left
// behind once closed. It is disposed as the web view goes, which lets go of
// all it holds; nothing of the engine's uses it after that. Disposed, not
// unreferenced: the engine's own teardown still touches it (an unreference
// here had it freed under the engine's hands). A text view the engine did let
// go of is gone by then, and left alone.
struct KeyBindingHelper {
  GtkWidget* text_view = nullptr;  // weak
};

void note_text_view(GtkWidget* child, gpointer out) {
  if (GTK_IS_TEXT_VIEW(child)) *static_cast<GtkWidget**>(out) = child;
}

void on_view_gone(gpointer p, GObject*) {
  std::unique_ptr<KeyBindingHelper> helper(static_cast<KeyBindingHelper*>(p));
  if (!helper->text_view) return;
  GObject* text_view = G_OBJECT(helper->text_view);
  g_object_remove_weak_pointer(text_view, reinterpret_cast<gpointer*>(&helper->text_view));
  g_object_run_dispose(text_view);
}

void release_key_binding_helper_with(WebKitWebView* view) {
  auto helper = std::make_unique<KeyBindingHelper>();
  // The new view's only child: the engine puts the text view in as it makes the view.
  gtk_container_forall(GTK_CONTAINER(view), &note_text_view, &helper->text_view);
  if (!helper->text_view) return;
  g_object_add_weak_pointer(G_OBJECT(helper->text_view), reinterpret_cast<gpointer*>(&helper->text_view));
  g_object_weak_ref(G_OBJECT(view), &on_view_gone, helper.release());
}

// A new view, its reference ours. Each view has its own content manager, so
// the handler that fires names its caller.
GRef<WebKitWebView> new_view(GtkApp& app, WebViewKind kind, WebKitSettings* settings) {
  auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  add_invoke_bridge(content.get(), kind);
  if (kind == WebViewKind::LocalPage) app.style_local_page(content.get());

  WebKitWebView* anchor = kind == WebViewKind::LocalPage ? app.local_pages().anchor() : nullptr;
  GtkWidget* widget;
  if (anchor) {
    // Local pages share the anchor's web process (and so its web context).
    widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", anchor, "user-content-manager",
                                     content.get(), "settings", settings, nullptr));
  } else {
    widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), "user-content-manager",
                                     content.get(), "settings", settings, nullptr));
  }
  auto view = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
  release_key_binding_helper_with(view.get());
  return view;
}

}  // namespace

Result<std::shared_ptr<GtkWebViewImpl>> GtkWebViewImpl::create(GtkApp& app, GtkWindowImpl& window,
                                                               WebViewSettings settings) {
  if (app.webview(settings.label)) return Error{"WebView 标签已被使用：" + settings.label};
  const bool invisible = settings.invisible;
  // A local page that will show through composites from the start (see
  // WebViewSettings::shows_through); the others do not, to save memory.
  WebKitSettings* composited = app.see_through_settings();
  const bool composites = settings.kind == WebViewKind::LocalPage && settings.shows_through && composited;
  std::shared_ptr<GtkWebViewImpl> self(new GtkWebViewImpl(app, window.label(), std::move(settings)));

  // A page of the program's own takes a view a closed window left, when one is
  // kept; one that composites from its creation takes a new one, as a view
  // that composited is never kept (LocalPageProcess::keep_spare).
  if (self->m_kind == WebViewKind::LocalPage && !composites) self->m_view = app.local_pages().take_spare();
  if (!self->m_view)
    self->m_view = new_view(app, self->m_kind, composites ? composited : app.settings_for(self->m_kind));
  WebKitWebView* view = self->m_view.get();
  GtkWidget* widget = GTK_WIDGET(view);
  self->m_window = window.weak_from_this();
  if (self->m_kind == WebViewKind::LocalPage) app.local_pages().view_made(view);
  // The view stays in the widget tree, so it still takes the pointer and sets
  // its cursor; only its drawing is dropped (a child widget's opacity is applied
  // by GTK itself and needs no compositing).
  if (invisible) gtk_widget_set_opacity(widget, 0.0);
  self->connect_view();

  Status added = app.add_webview(self);
  if (!added) {
    gtk_widget_destroy(widget);
    return Error{added.error()};
  }
  self->m_self = self;
  self->ask_load();
  webkit_web_view_load_uri(view, self->m_initial_url.c_str());
  return self;
}

void GtkWebViewImpl::connect_view() {
  WebKitWebView* view = m_view.get();
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWebViewImpl* raw = this;
  g_object_set_data(G_OBJECT(widget), kImplKey, raw);

  SignalConnections& on = m_signals;
  on.connect(webkit_web_view_get_user_content_manager(view), kInvokeMessageSignal,
             G_CALLBACK(&GtkWebViewImpl::on_message), raw);
  on.connect(widget, "decide-policy", G_CALLBACK(&GtkWebViewImpl::on_decide_policy), raw);
  on.connect(widget, "create", G_CALLBACK(&GtkWebViewImpl::on_create), raw);
  on.connect(widget, "load-changed", G_CALLBACK(&GtkWebViewImpl::on_load_changed), raw);
  on.connect(widget, "load-failed", G_CALLBACK(&GtkWebViewImpl::on_load_failed), raw);
  on.connect(widget, "notify::uri", G_CALLBACK(&GtkWebViewImpl::on_uri), raw);
  on.connect(widget, "notify::title", G_CALLBACK(&GtkWebViewImpl::on_title), raw);
  on.connect(widget, "button-press-event", G_CALLBACK(&GtkWebViewImpl::on_button_press), raw);
  on.connect(widget, "button-release-event", G_CALLBACK(&GtkWebViewImpl::on_button_release), raw);
  on.connect(widget, "key-press-event", G_CALLBACK(&GtkWebViewImpl::on_key_press), raw);
  if (m_kind == WebViewKind::LocalPage) {
    // Drags inside the page (the launcher reorders its bookmarks so) stay; a
    // link or file dragged in from elsewhere never reaches the engine, which
    // would load it.
    on.connect(widget, "drag-motion", G_CALLBACK(&GtkWebViewImpl::on_drag_motion), raw);
    on.connect(widget, "drag-drop", G_CALLBACK(&GtkWebViewImpl::on_drag_drop), raw);
    on.connect(widget, "drag-leave", G_CALLBACK(&GtkWebViewImpl::on_drag_leave), raw);
    on.connect(widget, "drag-data-received", G_CALLBACK(&GtkWebViewImpl::on_drag_data_received), raw);
  }
  on.connect(widget, "destroy", G_CALLBACK(&GtkWebViewImpl::on_destroy), raw);
  if (m_kind == WebViewKind::ContentPage) {
    // Before every other handler of the page's dialogs: a load the user asked
    // for comes first.
    m_user_load = std::make_shared<UserLoad>(view);
    on.connect(widget, "script-dialog", G_CALLBACK(&UserLoad::on_script_dialog), m_user_load.get());
  }
  if (m_kind == WebViewKind::ContentPage) {
    on.connect(widget, "print", G_CALLBACK(&GtkWebViewImpl::on_print), raw);
    on.connect(widget, "authenticate", G_CALLBACK(&GtkWebViewImpl::on_authenticate), raw);
  }
  on.connect(widget, "web-process-terminated", G_CALLBACK(&GtkWebViewImpl::on_process_ended), raw);
  on.connect(widget, "enter-fullscreen", G_CALLBACK(&GtkWebViewImpl::on_full_screen), raw);
  on.connect(widget, "leave-fullscreen", G_CALLBACK(&GtkWebViewImpl::on_full_screen_left), raw);
  // The program's own pages ask in the program's own dialogs. A remote page
  // keeps the engine's, which name the page's address, so that it cannot
  // pass its questions off as the program's.
  if (m_kind == WebViewKind::LocalPage)
    on.connect(widget, "script-dialog", G_CALLBACK(&GtkWebViewImpl::on_script_dialog), raw);
  else
    on.connect(widget, "script-dialog", G_CALLBACK(&on_engine_script_dialog), nullptr);
}

void GtkWebViewImpl::set_layout_parent(GtkWidget* layout, LogicalPosition position, LogicalSize size) {
  m_layout = layout;
  m_position = position;
  m_size = size;
  put_in_layout();
  gtk_widget_show(widget());
}

void GtkWebViewImpl::put_in_layout() {
  gtk_widget_set_size_request(widget(), std::max(0, static_cast<int>(std::lround(m_size.width))),
                              std::max(0, static_cast<int>(std::lround(m_size.height))));
  gtk_layout_put(GTK_LAYOUT(m_layout), widget(), static_cast<int>(std::lround(m_position.x)),
                 static_cast<int>(std::lround(m_position.y)));
}

// --- signals -------------------------------------------------------------------

gboolean GtkWebViewImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return self->decide_response(decision);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri_c = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = uri_c ? uri_c : "";
  auto keep = self->shared_from_this();
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No window is ever made; the handler decides what happens instead. The
    // program's own pages open nothing this way: their links go through commands.
    webkit_policy_decision_ignore(decision);
    if (self->m_kind == WebViewKind::ContentPage && self->m_handlers.on_new_window) {
      self->m_page_request = true;
      self->m_handlers.on_new_window(*self, uri);
      self->m_page_request = false;
    }
    return TRUE;
  }
  if (self->m_kind == WebViewKind::LocalPage) {
    // A view of the program's own pages stays on the local origin whatever asks
    // it to leave (a dropped link, a script, a redirect).
    if (is_local_origin_url(uri))
      self->allow(decision, uri);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // NOTE: WebKitGTK's policy decision does not tell a frame's navigation from
  // the page's, so frames pass the page's rule. A frame given "about:blank"
  // keeps the empty document it starts with, so refusing it costs nothing;
  // "about:srcdoc" is how a frame shows its inline document and is let through.
  // A page that sends itself there is caught by the load bookkeeping: such a
  // load never reaches the handlers with an address of its own.
  if (uri == "about:srcdoc" || !self->m_handlers.on_navigation) {
    self->allow(decision, uri);
    return TRUE;
  }
  if (self->m_handlers.on_navigation(*self, uri) == NavigationDecision::Allow)
    self->allow(decision, uri,
                webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkWebViewImpl::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer p) {
  // window.open() asks for the new view directly; links with a target were
  // refused by the new-window policy above and never get here.
  auto* self = static_cast<GtkWebViewImpl*>(p);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto keep = self->shared_from_this();
  if (self->m_kind == WebViewKind::ContentPage && self->m_handlers.on_new_window) {
    self->m_page_request = true;
    self->m_handlers.on_new_window(*self, uri ? uri : "");
    self->m_page_request = false;
  }
  return nullptr;  // no window is ever made
}

// A page's answer that the engine cannot show (a file, or one sent as an
// attachment) is offered as a download, which the download rules then judge;
// left to the engine, the load would only stop and the file be lost.
gboolean GtkWebViewImpl::decide_response(WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (m_kind != WebViewKind::ContentPage || !webkit_response_policy_decision_is_main_frame_main_resource(response))
    return FALSE;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(response));
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  const bool attachment = disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
  if (webkit_response_policy_decision_is_mime_type_supported(response) && !attachment) return FALSE;
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
  const char* request_uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* response_uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
  m_loads.offered_as_download(request_uri ? request_uri : "", response_uri ? response_uri : "");
  webkit_policy_decision_download(decision);
  return TRUE;
}

void GtkWebViewImpl::allow(WebKitPolicyDecision* decision, const std::string& uri, bool link_click) {
  m_loads.navigation_allowed(uri);
  if (m_kind == WebViewKind::ContentPage) m_link_clicks.note_allowed(uri, link_click);
  webkit_policy_decision_use(decision);
}

// One call of the load bookkeeping per event (MainFrameLoad), which answers
// what the handlers hear.
void GtkWebViewImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  const char* uri_c = webkit_web_view_get_uri(view);
  const std::string uri = uri_c ? uri_c : "";
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      self->m_process_ended = false;
      self->m_link_clicks.forget();
      if (self->m_user_load) self->m_user_load->load_started();
      const std::optional<PageLoadEvent> started = self->m_loads.started(uri);
      if (started) self->report(*started);
      return;
    }
    case WEBKIT_LOAD_REDIRECTED:
      self->m_loads.redirected(uri);
      return;
    case WEBKIT_LOAD_COMMITTED:
      if (const std::optional<std::string> refused = self->m_loads.committed(uri))
        self->show_error_page(*refused, kRestrictedPortText);
      return;
    case WEBKIT_LOAD_FINISHED:
      if (const std::optional<PageLoadEvent> ended = self->m_loads.finished(self->shown_page())) self->report(*ended);
      return;
  }
}

ShownPage GtkWebViewImpl::shown_page() const {
  ShownPage page;
  const char* now = m_view ? webkit_web_view_get_uri(m_view.get()) : nullptr;
  if (now) page.url = now;
  const char* title = now ? webkit_web_view_get_title(m_view.get()) : nullptr;
  page.title = title ? title : "";
  return page;
}

void GtkWebViewImpl::report(const PageLoadEvent& event) {
  if (!m_handlers.on_page_load) return;
  auto keep = shared_from_this();
  m_handlers.on_page_load(*this, event);
}

gboolean GtkWebViewImpl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                        gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  const bool download =
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (!self->m_loads.failed(download)) return TRUE;  // the error page itself failed: leave it
  if (!needs_error_page(error) || !failing_uri) return TRUE;
  self->show_error_page(failing_uri, error ? error->message : nullptr);
  return TRUE;
}

// Our own error page (what the engine would show) so that its load is known
// for what it is.
void GtkWebViewImpl::show_error_page(const std::string& address, const char* message) {
  if (!m_view) return;
  m_loads.error_page_asked(address);
  webkit_web_view_load_alternate_html(m_view.get(), error_page_html(message).c_str(), address.c_str(), nullptr);
}

void GtkWebViewImpl::on_uri(GObject*, GParamSpec*, gpointer p) {
  // The committed document changed its own address (history.pushState or a
  // fragment) before its load finished: the load is for the new address.
  auto* self = static_cast<GtkWebViewImpl*>(p);
  if (!self->m_view) return;
  if (const char* uri = webkit_web_view_get_uri(self->m_view.get())) self->m_loads.address_changed(uri);
}

void GtkWebViewImpl::on_title(GObject*, GParamSpec*, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  if (!self->m_handlers.on_title_changed || !self->m_view.get()) return;
  const char* title = webkit_web_view_get_title(self->m_view.get());
  // The engine forgets the title with the page once its process ended (as the
  // next load starts): that is no title of the page's.
  if (self->m_process_ended) return;
  auto keep = self->shared_from_this();
  self->m_handlers.on_title_changed(*self, title ? title : "");
}

gboolean GtkWebViewImpl::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  if (!self->m_view.get()) {
    webkit_script_message_reply_return_error_message(reply, kWebViewClosedText.data());
    return TRUE;
  }
  handle_invoke_message(self->m_app, self->shared_from_this(), value, reply);
  return TRUE;
}

// The print dialog is modal and the program's own: the rules decide when a
// remote page may put it up (allow_print).
gboolean GtkWebViewImpl::on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer p) {
  if (static_cast<GtkWebViewImpl*>(p)->ask_user_action({UserActionKind::Print})) run_print_dialog(view, operation);
  return TRUE;
}

// The engine's sign-in dialog covers the page and shows a text of the page's
// (the realm); the rules decide when a remote page may put it up
// (allow_sign_in) and learn how the user answered it. A request refused goes
// on without credentials, so the page gets the server's own answer (its 401
// page) as after the user's cancel.
gboolean GtkWebViewImpl::on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  UserActionRequest asked{UserActionKind::SignIn};
  asked.sign_in_retry = webkit_authentication_request_is_retry(request) != FALSE;
  if (!self->ask_user_action(asked)) {
    webkit_authentication_request_authenticate(request, nullptr);
    return TRUE;
  }
  // The dialog's cancel goes on without credentials too; the engine cancels
  // the request itself when the load goes.
  g_signal_connect_object(request, "authenticated", G_CALLBACK(+[](WebKitAuthenticationRequest*, WebKitCredential* given,
                                                                    gpointer view) {
                            if (auto* impl = GtkWebViewImpl::of(WEBKIT_WEB_VIEW(view)))
                              impl->m_presses.note_sign_in_answered(given ? SignInAnswer::Credentials
                                                                          : SignInAnswer::Cancelled);
                          }),
                          view, GConnectFlags(0));
  g_signal_connect_object(request, "cancelled", G_CALLBACK(+[](WebKitAuthenticationRequest*, gpointer view) {
                            if (auto* impl = GtkWebViewImpl::of(WEBKIT_WEB_VIEW(view)))
                              impl->m_presses.note_sign_in_answered(SignInAnswer::Cancelled);
                          }),
                          view, GConnectFlags(0));
  return FALSE;  // the engine's dialog
}

void GtkWebViewImpl::ask_load() {
  if (!m_page_request) m_presses.note_load_asked();
}

bool GtkWebViewImpl::ask_user_action(const UserActionRequest& request) {
  if (!m_view || !m_handlers.on_user_action) return false;
  auto keep = shared_from_this();
  return m_handlers.on_user_action(*this, request);
}

std::vector<std::string> GtkWebViewImpl::take_dropped_links(const std::string& source) {
  const char* page = m_view ? webkit_web_view_get_uri(m_view.get()) : nullptr;
  return m_link_clicks.take_dropped_before(source, page ? page : "");
}

void GtkWebViewImpl::download_links(const std::vector<std::string>& links) {
  auto keep = shared_from_this();
  for (const std::string& link : links) {
    if (!m_view) return;
    // The engine hands the new download to the context's handler, which
    // judges it as any other; the reference it returns is not needed.
    g_object_unref(webkit_web_view_download_uri(m_view.get(), link.c_str()));
  }
}

DownloadSource GtkWebViewImpl::take_download_source(const std::string& source) {
  return m_loads.take_download_source(source);
}

// The engine makes the window full screen itself once these return; the window
// learns of it first, so that not even the first resize counts as its own.
gboolean GtkWebViewImpl::on_full_screen(WebKitWebView*, gpointer p) {
  if (auto window = static_cast<GtkWebViewImpl*>(p)->m_window.lock()) window->note_page_full_screen(true);
  return FALSE;
}

gboolean GtkWebViewImpl::on_full_screen_left(WebKitWebView*, gpointer p) {
  if (auto window = static_cast<GtkWebViewImpl*>(p)->m_window.lock()) window->note_page_full_screen(false);
  return FALSE;
}

namespace {

WebProcessEnd process_end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return WebProcessEnd::Crashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return WebProcessEnd::Memory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return WebProcessEnd::TerminatedByProgram;
  }
  return WebProcessEnd::Crashed;
}

std::string_view process_end_text(WebProcessEnd end) {
  switch (end) {
    case WebProcessEnd::Crashed: return "crashed";
    case WebProcessEnd::Memory: return "memory";
    case WebProcessEnd::TerminatedByProgram: return "terminated";
  }
  return "crashed";
}

}  // namespace

// The page is gone with its process (a kill shows as a crash). A page that
// ends while full screen leaves no page to leave it: the engine keeps the
// window over the whole screen, where Escape no longer reaches anything. The
// load on its way ends without its page, and the title the engine forgets with
// the page stays the window's until another page loads.
void GtkWebViewImpl::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  auto keep = self->shared_from_this();
  const WebProcessEnd end = process_end_of(reason);
  // The own pages' process writes its one line once each of its views was told.
  const bool shared = self->m_kind == WebViewKind::LocalPage && end != WebProcessEnd::TerminatedByProgram;
  if (!shared) diag_fields("WEB_PROCESS_ENDED", {{"label", self->m_label}, {"reason", process_end_text(end)}});
  if (auto window = self->m_window.lock()) window->end_page_full_screen();
  self->m_process_ended = true;
  if (const std::optional<PageLoadEvent> ended = self->m_loads.process_ended(self->shown_page())) self->report(*ended);
  if (self->m_kind == WebViewKind::ContentPage) {
    if (self->m_user_load) self->m_user_load->process_ended();
    if (self->m_handlers.on_process_ended) self->m_handlers.on_process_ended(*self, end);
  } else if (shared) {
    self->m_app.local_pages().ended(self->m_label, process_end_text(end));
  }
}

void GtkWebViewImpl::load_anew() {
  if (!m_view || !m_self || !m_process_ended || m_kind != WebViewKind::LocalPage) return;
  GtkWidget* old = widget();
  GtkWidget* parent = gtk_widget_get_parent(old);
  const bool shown = gtk_widget_get_visible(old);
  const bool focused = gtk_widget_is_focus(old);
  const double opacity = gtk_widget_get_opacity(old);
  const bool see_through = m_drawing.see_through();
  m_signals.disconnect_all();
  g_object_set_data(G_OBJECT(old), kImplKey, nullptr);
  m_drawing.forget();
  // Ours until it is out of its parent; then it goes with no handler of ours left.
  // The new view draws as the old one did (a toolbar composites from the start).
  WebKitSettings* drawn = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(old));
  GRef<WebKitWebView> ended = std::exchange(m_view, new_view(m_app, m_kind, drawn));
  m_process_ended = false;
  m_loads.reset();
  m_app.local_pages().view_made(m_view.get());
  connect_view();
  GtkWidget* fresh = widget();
  gtk_widget_set_opacity(fresh, opacity);
  if (parent) {
    gtk_container_remove(GTK_CONTAINER(parent), old);
    // A browser window's views lie in its layout; a declared window's page fills it.
    if (parent == m_layout)
      put_in_layout();
    else
      gtk_container_add(GTK_CONTAINER(parent), fresh);
    if (auto window = m_window.lock()) window->page_replaced(old, fresh);
    if (shown) gtk_widget_show(fresh);
    if (focused) gtk_widget_grab_focus(fresh);
  }
  ended = {};
  if (see_through) m_drawing.set_see_through(true);
  webkit_web_view_load_uri(m_view.get(), m_initial_url.c_str());
}

gboolean GtkWebViewImpl::on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  return show_script_dialog(view, dialog, self->m_app.config().product_name) ? TRUE : FALSE;
}

// A press counts for the page only where it reached the page itself: the
// engine shows its dialogs (sign-in, a page's alert) as child widgets of the
// view, and their buttons' presses come on to the view's own handler.
gboolean GtkWebViewImpl::on_button_press(GtkWidget* widget, GdkEventButton* e, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  if (gtk_get_event_widget(reinterpret_cast<GdkEvent*>(e)) == widget) self->note_page_press();
  if (auto window = self->m_window.lock()) window->note_button_press(self->widget(), e);
  return FALSE;
}

gboolean GtkWebViewImpl::on_button_release(GtkWidget*, GdkEventButton* e, gpointer p) {
  if (auto window = static_cast<GtkWebViewImpl*>(p)->m_window.lock()) window->note_button_release(e);
  return FALSE;
}

// Keys come to the view from the focused widget within it: typed into a
// dialog's field, they are no press in the page.
gboolean GtkWebViewImpl::on_key_press(GtkWidget* widget, GdkEventKey*, gpointer p) {
  if (!gtk_widget_is_focus(widget)) return FALSE;
  auto* self = static_cast<GtkWebViewImpl*>(p);
  self->m_last_key_press = g_get_monotonic_time();
  self->note_page_press();
  return FALSE;
}

void GtkWebViewImpl::note_page_press() {
  m_presses.note_press();
  // Links clicked from now on are the press's own go, not the page's earlier one.
  m_link_clicks.forget();
}

GtkWebViewImpl* GtkWebViewImpl::of(WebKitWebView* view) {
  return view ? static_cast<GtkWebViewImpl*>(g_object_get_data(G_OBJECT(view), kImplKey)) : nullptr;
}

// A drag that started in this very view (GTK names the source widget only for
// drags inside the program).
bool GtkWebViewImpl::is_foreign_drag(GdkDragContext* context) const {
  return !m_view || gtk_drag_get_source_widget(context) != GTK_WIDGET(m_view.get());
}

gboolean GtkWebViewImpl::on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer p) {
  if (!static_cast<GtkWebViewImpl*>(p)->is_foreign_drag(context)) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);  // no drop here
  return TRUE;
}

gboolean GtkWebViewImpl::on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer p) {
  if (!static_cast<GtkWebViewImpl*>(p)->is_foreign_drag(context)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

void GtkWebViewImpl::on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer p) {
  if (static_cast<GtkWebViewImpl*>(p)->is_foreign_drag(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

void GtkWebViewImpl::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData*,
                                           guint, guint, gpointer p) {
  if (static_cast<GtkWebViewImpl*>(p)->is_foreign_drag(context))
    g_signal_stop_emission_by_name(widget, "drag-data-received");
}

void GtkWebViewImpl::on_destroy(GtkWidget*, gpointer p) { static_cast<GtkWebViewImpl*>(p)->let_go_of_view(); }

void GtkWebViewImpl::let_go_of_view() {
  std::shared_ptr<GtkWebViewImpl> keep = std::move(m_self);
  if (!keep) return;
  m_app.forget_webview(m_label);
  m_signals.disconnect_all();
  if (m_user_load) m_user_load->forget();
  m_drawing.forget();
  if (m_view.get()) g_object_set_data(G_OBJECT(m_view.get()), kImplKey, nullptr);
  m_view = {};
  m_layout = nullptr;
}

void GtkWebViewImpl::leave_with_window() {
  if (!m_view || !m_self || !m_layout || m_kind != WebViewKind::LocalPage) return;
  GRef<WebKitWebView> view = m_view;
  GtkWidget* widget = GTK_WIDGET(view.get());
  m_signals.disconnect_all();
  // NOTE: the engine hands a key press to the page and takes the next one only
  // once the page has answered the last. A view that leaves its window while
  // an answer is still on its way (the window closed with Alt+F4) never gets
  // it, and would take no key again in the next window: such a view
  // goes with its window instead of being kept. Nor is one whose process
  // ended of any use to a later window.
  const bool key_in_flight =
      m_last_key_press != 0 && g_get_monotonic_time() - m_last_key_press < kKeyAnswerMs * 1000;
  if (!key_in_flight && !m_process_ended && m_app.local_pages().keep_spare(view.get())) {
    gtk_container_remove(GTK_CONTAINER(m_layout), widget);
    // A kept view starts its next page as a new one would: what this page
    // changed of it goes back.
    m_drawing.forget();
    const GdkRGBA opaque{1, 1, 1, 1};
    webkit_web_view_set_background_color(view.get(), &opaque);
    webkit_web_view_set_zoom_level(view.get(), 1.0);
    gtk_widget_set_opacity(widget, 1.0);
  }
  // Otherwise it goes with the window, this object already done with it.
  let_go_of_view();
}

// --- operations ------------------------------------------------------------------

Result<std::string> GtkWebViewImpl::url() {
  return on_main([&]() -> Result<std::string> {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    const char* uri = webkit_web_view_get_uri(m_view.get());
    return std::string(uri ? uri : "");
  });
}

Status GtkWebViewImpl::navigate(const std::string& url) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    const std::string target = resolve_page_url(url);
    m_loads.supersede(target);
    ask_load();
    return request_load(UserLoad::Kind::Address, target);
  });
}

Status GtkWebViewImpl::reload() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    m_loads.supersede({});
    ask_load();
    return request_load(UserLoad::Kind::Reload, {});
  });
}

// A page's own request (a pop-up it sends into the view) is no load of the
// user's: it waits for the page's script like any other.
// Once the page's process ended there is no page to hold a load back, and
// the engine names the load it starts in a new process as loading only later.
Status GtkWebViewImpl::request_load(UserLoad::Kind kind, const std::string& target) {
  if (m_user_load && !m_page_request && !m_process_ended) return m_user_load->ask(kind, target);
  WebKitWebView* view = m_view.get();
  switch (kind) {
    case UserLoad::Kind::Address: webkit_web_view_load_uri(view, target.c_str()); break;
    case UserLoad::Kind::Reload: webkit_web_view_reload(view); break;
    case UserLoad::Kind::Back: webkit_web_view_go_back(view); break;
    case UserLoad::Kind::Forward: webkit_web_view_go_forward(view); break;
  }
  return ok();
}

Status GtkWebViewImpl::eval(const std::string& script) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    webkit_web_view_evaluate_javascript(m_view.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return ok();
  });
}

Status GtkWebViewImpl::set_zoom(double factor) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    if (!(factor > 0) || !std::isfinite(factor)) return Error{"缩放比例无效"};
    webkit_web_view_set_zoom_level(m_view.get(), factor);
    return ok();
  });
}

Result<double> GtkWebViewImpl::zoom() {
  return on_main([&]() -> Result<double> {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    return webkit_web_view_get_zoom_level(m_view.get());
  });
}

Status GtkWebViewImpl::set_position(LogicalPosition position) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    if (!m_layout) return Error{"WebView 不在子 WebView 布局中"};
    m_position = position;
    gtk_layout_move(GTK_LAYOUT(m_layout), widget(), static_cast<int>(std::lround(position.x)),
                    static_cast<int>(std::lround(position.y)));
    return ok();
  });
}

Status GtkWebViewImpl::set_size(LogicalSize size) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    if (!m_layout) return Error{"WebView 不在子 WebView 布局中"};
    m_size = size;
    gtk_widget_set_size_request(widget(), std::max(0, static_cast<int>(std::lround(size.width))),
                                std::max(0, static_cast<int>(std::lround(size.height))));
    return ok();
  });
}

Result<LogicalPosition> GtkWebViewImpl::position() {
  return on_main([&]() -> Result<LogicalPosition> {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    return m_position;
  });
}

Result<LogicalSize> GtkWebViewImpl::size() {
  return on_main([&]() -> Result<LogicalSize> {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    if (!m_layout) {
      GtkAllocation a;
      gtk_widget_get_allocation(widget(), &a);
      return LogicalSize{static_cast<double>(a.width), static_cast<double>(a.height)};
    }
    return m_size;
  });
}

Status GtkWebViewImpl::close() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    gtk_widget_destroy(widget());
    return ok();
  });
}

Status GtkWebViewImpl::set_background_transparent() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    m_drawing.set_background_transparent();
    return ok();
  });
}

Result<double> GtkWebViewImpl::set_view_opacity(double opacity) {
  return on_main([&]() -> Result<double> {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    return m_drawing.set_view_opacity(opacity);
  });
}

Status GtkWebViewImpl::set_see_through(bool on) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    m_drawing.set_see_through(on);
    return ok();
  });
}

Result<bool> GtkWebViewImpl::can_go_back() {
  return on_main([&]() -> Result<bool> {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    return webkit_web_view_can_go_back(m_view.get()) != FALSE;
  });
}

Result<bool> GtkWebViewImpl::can_go_forward() {
  return on_main([&]() -> Result<bool> {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    return webkit_web_view_can_go_forward(m_view.get()) != FALSE;
  });
}

Status GtkWebViewImpl::go_back() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    m_loads.supersede(history_target(m_view.get(), Step::Back));
    ask_load();
    return request_load(UserLoad::Kind::Back, {});
  });
}

Status GtkWebViewImpl::go_forward() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    m_loads.supersede(history_target(m_view.get(), Step::Forward));
    ask_load();
    return request_load(UserLoad::Kind::Forward, {});
  });
}

Status GtkWebViewImpl::clear_all_browsing_data(std::function<void(Status)> on_done) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{std::string(kWebViewClosedText)};
    WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(m_view.get());
    if (!data) return Error{"WebView 没有网站数据存储"};
    auto* done = new std::function<void(Status)>(std::move(on_done));
    webkit_website_data_manager_clear(
        data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer p) {
          std::unique_ptr<std::function<void(Status)>> callback(static_cast<std::function<void(Status)>*>(p));
          GError* error = nullptr;
          Status outcome;
          if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error))
            outcome = Error{take_glib_error_text(error)};
          if (*callback) (*callback)(std::move(outcome));
        },
        done);
    return ok();
  });
}

}  // namespace wispane::gtk
