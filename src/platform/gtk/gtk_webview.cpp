#include "platform/gtk/gtk_webview.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "base/diag.h"
#include "platform/gtk/glib_util.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/print_dialog.h"
#include "platform/gtk/script_dialog.h"
#include "platform/gtk/webkit_ref.h"
#include "platform/invoke.h"
#include "platform/local_origin.h"

namespace wispane::gtk {

namespace {

constexpr const char* kWebViewGone = "WebView 已关闭";
// How long a view that stopped showing through keeps its clear background:
// the toolbar collapses and expands again as the pointer crosses the gaps
// between its buttons, and each change of the background repaints the view.
constexpr guint kSeeThroughLingerMs = 4000;
// Far longer than the page of a view of ours takes to answer a key press.
constexpr gint64 kKeyAnswerMs = 2000;
constexpr const char* kHandlerName = "wispane";
constexpr const char* kImplKey = "wispane-webview";

// The engine's stand-in documents. A main frame that commits one of them (a
// load to a blocked port commits an empty document) shows no page of the load's
// own address.
bool is_about_address(std::string_view uri) { return uri.empty() || uri.rfind("about:", 0) == 0; }

bool is_web_address(std::string_view uri) { return uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0; }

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

// The page side of the invoke bridge, in every frame's main world before any
// page script. The name is not writable, so a page cannot swap it out from under
// its own later scripts; the message is one JSON text so that the native side
// checks its form itself. A value comes back as the JSON text the native side
// wrote and is read here: the engine's own conversion of an object does not
// keep the order of its members.
//
// A message the native side would refuse for its form alone (anything but a
// text, or a text longer than its limit) is refused here instead, with the
// same text, before the engine copies it into the program's process: that copy
// of a page's 100 MB text held the program's main thread, and so every window
// and command, for seconds.
constexpr const char* kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.wispane;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const proto = Object.getPrototypeOf(handler);
  const posted = proto.postMessage;
  const limit = @LIMIT@;
  const Failure = Error;  // the engine's own refusal is a plain Error
  Object.defineProperty(proto, 'postMessage', {
    value: function postMessage(message) {
      if (typeof message !== 'string' || message.length > limit)
        return Promise.reject(new Failure('@REFUSAL@'));
      return posted.call(this, message);
    },
    writable: false, configurable: false,
  });
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const invoke = (cmd, args) => {
    let message;
    try {
      message = stringify({ cmd, args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(message).then((text) => parse(text), (error) => {
      throw (error && typeof error === 'object' && 'message' in error) ? error.message : error;
    });
  };
  Object.defineProperty(window, '__wispaneInvoke', { value: invoke, writable: false, configurable: false });
})();)JS";

const std::string& bridge_script() {
  static const std::string script = [] {
    std::string text = kBridgeScript;
    const auto put = [&text](std::string_view name, std::string_view value) {
      text.replace(text.find(name), name.size(), value);
    };
    put("@LIMIT@", std::to_string(kBridgeMessageMaxBytes));
    put("@REFUSAL@", kBadInvokeMessageText);  // plain text: no quote or backslash to escape
    return text;
  }();
  return script;
}

// Whether a text from a page may be within the bridge's limit, judged by its
// length alone, before anything of it is copied. Its UTF-8 form, which the
// reader needs, takes at least one byte per UTF-16 unit (up to three); making
// it on the main thread for a page's 100 MB text held every window for
// seconds. The length is the engine's own count, read without touching the
// text.
bool within_bridge_limit(JSCValue* text) {
  auto length = GRef<JSCValue>::adopt(jsc_value_object_get_property(text, "length"));
  return length && jsc_value_is_number(length.get()) &&
         jsc_value_to_double(length.get()) <= static_cast<double>(kBridgeMessageMaxBytes);
}

// One reply to one page message. WebKit objects are only touched on the main
// thread; an answer from a worker is posted there.
class GtkReplySink final : public ReplySink, public std::enable_shared_from_this<GtkReplySink> {
 public:
  GtkReplySink(GtkApp& app, WebKitScriptMessageReply* reply, JSCContext* context)
      : m_app(app), m_reply(webkit_script_message_reply_ref(reply)), m_context(GRef<JSCContext>::ref(context)) {}
  ~GtkReplySink() override {
    // The last holder may be a worker: the one that answered, after the main
    // thread delivered the answer (which let go of both objects there), or
    // after the loop ended and nothing could be delivered. What is still held
    // is let go on the main thread; once the loop has ended nothing runs there
    // any more, and it is left to the process's end instead of being touched
    // from this thread.
    if (!m_reply && !m_context) return;
    WebKitScriptMessageReply* reply = std::exchange(m_reply, nullptr);
    auto* context = new GRef<JSCContext>(std::move(m_context));
    // The closure owns nothing itself: dropped unrun, it leaves both alone.
    (void)m_app.run_on_main([reply, context] {
      if (reply) webkit_script_message_reply_unref(reply);
      delete context;
    });
  }

  void resolve(std::string json_text) override { send(true, std::move(json_text)); }
  void reject(std::string error) override { send(false, std::move(error)); }

 private:
  void send(bool success, std::string text) {
    auto self = shared_from_this();
    auto deliver = [self, success, text = std::move(text)] {
      if (!self->m_reply) return;
      if (success) {
        // The text itself goes to the page (the bridge script reads it), so the
        // members arrive in the order they were written. Our writer escapes
        // every control character, so the text holds no NUL to cut it short.
        auto value = GRef<JSCValue>::adopt(jsc_value_new_string(self->m_context.get(), text.c_str()));
        webkit_script_message_reply_return_value(self->m_reply, value.get());
      } else {
        webkit_script_message_reply_return_error_message(self->m_reply, text.c_str());
      }
      webkit_script_message_reply_unref(std::exchange(self->m_reply, nullptr));
      self->m_context = {};
    };
    // When the loop is gone the page is gone with it; nothing is left to answer.
    (void)m_app.run_on_main(std::move(deliver));
  }

  GtkApp& m_app;
  WebKitScriptMessageReply* m_reply;
  GRef<JSCContext> m_context;
};

}  // namespace

namespace {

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
      m_serial(next_serial()) {}

GtkWebViewImpl::~GtkWebViewImpl() {
  if (m_see_through_end) g_source_remove(m_see_through_end);
}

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
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kHandlerName, nullptr);
  auto script = GRef<WebKitUserScript>::adopt(webkit_user_script_new(bridge_script().c_str(),
                                                                     WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                     nullptr, nullptr));
  webkit_user_content_manager_add_script(content.get(), script.get());
  if (kind == WebViewKind::LocalPage) app.style_local_page(content.get());

  WebKitWebView* anchor = kind == WebViewKind::LocalPage ? app.local_process_anchor() : nullptr;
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
  // that composited is never kept (GtkApp::keep_spare_local_view).
  if (self->m_kind == WebViewKind::LocalPage && !composites) self->m_view = app.take_spare_local_view();
  if (!self->m_view)
    self->m_view = new_view(app, self->m_kind, composites ? composited : app.settings_for(self->m_kind));
  WebKitWebView* view = self->m_view.get();
  GtkWidget* widget = GTK_WIDGET(view);
  self->m_window = window.weak_from_this();
  if (self->m_kind == WebViewKind::LocalPage && !app.local_process_anchor()) app.set_local_process_anchor(view);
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
  on.connect(webkit_web_view_get_user_content_manager(view), "script-message-with-reply-received::wispane",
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
  // The download that starts from this is the load's own: the user's when the
  // user asked for the load.
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
  const char* request_uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* response_uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
  m_offered_download = OfferedDownload{request_uri ? request_uri : "", response_uri ? response_uri : "",
                                       m_load.active ? m_load.cause : LoadCause::Page};
  webkit_policy_decision_download(decision);
  return TRUE;
}

void GtkWebViewImpl::allow(WebKitPolicyDecision* decision, const std::string& uri, bool link_click) {
  // NOTE: a frame's navigation is not told from the page's here either. The
  // page's own comes just before its load starts, so a frame's is taken for it
  // only when it is let through in between; the load then starts under that
  // address, ends under its own, and the bookkeeping takes it as redirected.
  if (!is_about_address(uri)) m_allowed_navigation = uri;
  if (m_kind == WebViewKind::ContentPage) m_link_clicks.note_allowed(uri, link_click);
  webkit_policy_decision_use(decision);
}

// The handlers hear one start and one end per main-frame load: Finished with
// the address the load is for, or Failed with the address its start named. A
// load that fails (its finish would carry an address the view does not show)
// or is stopped for another navigation thus never becomes the window's address
// or a visit, and the handlers still learn that it is over; the error page that
// follows a failure is not reported at all.
void GtkWebViewImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  const char* uri_c = webkit_web_view_get_uri(view);
  const std::string uri = uri_c ? uri_c : "";
  MainFrameLoad& load = self->m_load;
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      self->m_process_ended = false;
      const bool error_page = !self->m_error_page_for.empty() && uri == self->m_error_page_for;
      self->m_error_page_for.clear();
      const std::string url = std::exchange(self->m_allowed_navigation, {});
      self->m_link_clicks.forget();
      load = MainFrameLoad{};
      load.active = true;
      load.error_page = error_page;
      load.started_url = load.url = url.empty() ? uri : url;
      if (self->m_user_load) self->m_user_load->load_started();
      if (error_page) return;
      load.cause = self->m_presses.note_load_started();
      if (!self->m_handlers.on_page_load) return;
      auto keep = self->shared_from_this();
      self->m_handlers.on_page_load(*self, PageLoadEvent{PageLoadKind::Started, load.started_url, {}, load.cause});
      return;
    }
    // The view's address is the pending request's as soon as one is asked for
    // (load_uri, reload, back, forward), before this load has ended: a load
    // that is superseded so keeps the address it had.
    case WEBKIT_LOAD_REDIRECTED:
      if (load.active && !load.error_page && !load.superseded) load.url = uri;
      return;
    case WEBKIT_LOAD_COMMITTED:
      // Whatever it is, a new document leaves the page the user pressed in.
      self->m_presses.note_page_shown();
      // The engine refuses an address on a port kept from the web (1, 25,
      // ...) without a failure: it commits an empty document in its place.
      // The load failed; the view says so under the address asked for.
      if (load.active && !load.error_page && !load.superseded && uri == "about:blank" && is_web_address(load.url)) {
        load.failed = true;
        self->show_error_page(load.url, kRestrictedPortText);
        return;
      }
      if (load.active && !load.error_page && !load.superseded && !is_about_address(uri)) {
        load.url = uri;
        load.follows_document = true;
      }
      return;
    case WEBKIT_LOAD_FINISHED: {
      // What the program asked for has loaded; what the page asks for after it is the page's own.
      if (load.active && !load.error_page) self->m_presses.note_load_ended();
      const MainFrameLoad finished = std::exchange(load, MainFrameLoad{});
      if (finished.active && !finished.error_page) self->report_end(finished);
      return;
    }
  }
}

void GtkWebViewImpl::report_end(const MainFrameLoad& load) {
  if (!m_handlers.on_page_load) return;
  // A superseded load that still came to its end shows its page only when the
  // request after it did not take the view elsewhere (the engine refused it).
  const char* now = m_view ? webkit_web_view_get_uri(m_view.get()) : nullptr;
  const bool shown = !load.failed && (!load.superseded || (now && load.url == now));
  PageLoadEvent event{shown ? PageLoadKind::Finished : PageLoadKind::Failed, shown ? load.url : load.started_url, {},
                      load.cause};
  // A download leaves the page before it on screen; the view names that page
  // again once the load is over, or no page when it had shown nothing yet.
  if (!shown && load.became_download && !load.superseded) {
    const bool had_page = now && !is_about_address(now);
    const char* title = had_page ? webkit_web_view_get_title(m_view.get()) : nullptr;
    event.kept = had_page ? KeptPage{now, title ? title : ""} : KeptPage{};
  }
  auto keep = shared_from_this();
  m_handlers.on_page_load(*this, event);
}

gboolean GtkWebViewImpl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                        gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  if (self->m_load.error_page) return TRUE;  // the error page itself failed: leave it
  self->m_load.failed = true;
  self->m_load.became_download =
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (!needs_error_page(error) || !failing_uri) return TRUE;
  self->show_error_page(failing_uri, error ? error->message : nullptr);
  return TRUE;
}

// Our own error page (what the engine would show) so that its load is known
// for what it is.
void GtkWebViewImpl::show_error_page(const std::string& address, const char* message) {
  if (!m_view) return;
  m_error_page_for = address;
  webkit_web_view_load_alternate_html(m_view.get(), error_page_html(message).c_str(), address.c_str(), nullptr);
}

void GtkWebViewImpl::on_uri(GObject*, GParamSpec*, gpointer p) {
  // The committed document changed its own address (history.pushState or a
  // fragment) before its load finished: the load is for the new address.
  auto* self = static_cast<GtkWebViewImpl*>(p);
  MainFrameLoad& load = self->m_load;
  if (!self->m_view || !load.active || !load.follows_document || load.failed || load.error_page || load.superseded)
    return;
  const char* uri = webkit_web_view_get_uri(self->m_view.get());
  if (uri && !is_about_address(uri)) load.url = uri;
}

void GtkWebViewImpl::supersede_load(const std::string& target) {
  // Another place in the document this load is loading (only the fragment
  // differs) is reached within that document: the engine goes on with the load,
  // which then ends on the new address.
  const auto document = [](std::string_view address) { return address.substr(0, address.find('#')); };
  if (m_load.follows_document && target.find('#') != std::string::npos && document(target) == document(m_load.url))
    return;
  m_load.superseded = true;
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
    webkit_script_message_reply_return_error_message(reply, kWebViewGone);
    return TRUE;
  }
  Result<BridgeMessage> message = Error{kBadInvokeMessageText};
  if (jsc_value_is_string(value) && within_bridge_limit(value)) {
    // Taken with its length: a NUL the page put in the text stays in it (and
    // makes it invalid JSON) instead of cutting it short into another message.
    auto bytes = GRef<GBytes>::adopt(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(bytes ? g_bytes_get_data(bytes.get(), &size) : nullptr);
    message = parse_bridge_message(std::string_view(data ? data : "", data ? size : 0));
  }
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, message.error().c_str());
    return TRUE;
  }
  auto sink = std::make_shared<GtkReplySink>(self->m_app, reply, jsc_value_get_context(value));
  Invocation invocation(std::move(message->command), std::move(message->args), self->shared_from_this(),
                        InvokeReply(std::move(sink)));
  dispatch_invocation(self->m_app, self->m_app.hooks().invoke_handler, std::move(invocation));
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
  return m_link_clicks.take_dropped_before(source);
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
  if (!m_offered_download || (source != m_offered_download->request_uri && source != m_offered_download->response_uri))
    return DownloadSource::Page;
  const LoadCause cause = std::exchange(m_offered_download, std::nullopt)->cause;
  return cause == LoadCause::User ? DownloadSource::UserLoad : DownloadSource::Page;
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
  diag_fields("WEB_PROCESS_ENDED", {{"label", self->m_label}, {"reason", process_end_text(end)}});
  if (auto window = self->m_window.lock()) window->end_page_full_screen();
  self->m_process_ended = true;
  MainFrameLoad ended = std::exchange(self->m_load, MainFrameLoad{});
  if (ended.active && !ended.error_page) {
    ended.failed = true;
    self->report_end(ended);
  }
  if (self->m_kind == WebViewKind::ContentPage) {
    if (self->m_handlers.on_process_ended) self->m_handlers.on_process_ended(*self, end);
  } else if (end != WebProcessEnd::TerminatedByProgram) {
    self->m_app.local_process_ended();
  }
}

void GtkWebViewImpl::load_anew() {
  if (!m_view || !m_self || !m_process_ended || m_kind != WebViewKind::LocalPage) return;
  GtkWidget* old = widget();
  GtkWidget* parent = gtk_widget_get_parent(old);
  const bool shown = gtk_widget_get_visible(old);
  const bool focused = gtk_widget_is_focus(old);
  const double opacity = gtk_widget_get_opacity(old);
  const bool see_through = m_see_through;
  m_signals.disconnect_all();
  g_object_set_data(G_OBJECT(old), kImplKey, nullptr);
  if (m_see_through_end) g_source_remove(std::exchange(m_see_through_end, 0));
  // Ours until it is out of its parent; then it goes with no handler of ours left.
  // The new view draws as the old one did (a toolbar composites from the start).
  WebKitSettings* drawn = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(old));
  GRef<WebKitWebView> ended = std::exchange(m_view, new_view(m_app, m_kind, drawn));
  m_see_through = false;
  m_process_ended = false;
  m_load = MainFrameLoad{};
  m_allowed_navigation.clear();
  m_error_page_for.clear();
  if (!m_app.local_process_anchor()) m_app.set_local_process_anchor(m_view.get());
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
  if (see_through) (void)set_see_through(true);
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
  if (m_see_through_end) g_source_remove(std::exchange(m_see_through_end, 0));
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
  if (!key_in_flight && !m_process_ended && m_app.keep_spare_local_view(view.get())) {
    gtk_container_remove(GTK_CONTAINER(m_layout), widget);
    // A kept view starts its next page as a new one would: what this page
    // changed of it goes back.
    m_see_through = false;
    const GdkRGBA opaque{1, 1, 1, 1};
    webkit_web_view_set_background_color(view.get(), &opaque);
    webkit_web_view_set_zoom_level(view.get(), 1.0);
    gtk_widget_set_opacity(widget, 1.0);
  }
  // Otherwise it goes with the window, this object already done with it.
  let_go_of_view();
}

gboolean GtkWebViewImpl::on_see_through_over(gpointer p) {
  auto* self = static_cast<GtkWebViewImpl*>(p);
  self->m_see_through_end = 0;
  self->end_see_through();
  return G_SOURCE_REMOVE;
}

void GtkWebViewImpl::end_see_through() {
  if (!m_view || !m_see_through) return;
  m_see_through = false;
  webkit_web_view_set_background_color(m_view.get(), &m_own_background);
}


// --- operations ------------------------------------------------------------------

Result<std::string> GtkWebViewImpl::url() {
  return on_main([&]() -> Result<std::string> {
    if (!m_view.get()) return Error{kWebViewGone};
    const char* uri = webkit_web_view_get_uri(m_view.get());
    return std::string(uri ? uri : "");
  });
}

Status GtkWebViewImpl::navigate(const std::string& url) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    const std::string target = resolve_page_url(url);
    supersede_load(target);
    ask_load();
    return request_load(UserLoad::Kind::Address, target);
  });
}

Status GtkWebViewImpl::reload() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    supersede_load({});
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
    if (!m_view.get()) return Error{kWebViewGone};
    webkit_web_view_evaluate_javascript(m_view.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return ok();
  });
}

Status GtkWebViewImpl::set_zoom(double factor) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    if (!(factor > 0) || !std::isfinite(factor)) return Error{"缩放比例无效"};
    webkit_web_view_set_zoom_level(m_view.get(), factor);
    return ok();
  });
}

Result<double> GtkWebViewImpl::zoom() {
  return on_main([&]() -> Result<double> {
    if (!m_view.get()) return Error{kWebViewGone};
    return webkit_web_view_get_zoom_level(m_view.get());
  });
}

Status GtkWebViewImpl::set_position(LogicalPosition position) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    if (!m_layout) return Error{"WebView 不在子 WebView 布局中"};
    m_position = position;
    gtk_layout_move(GTK_LAYOUT(m_layout), widget(), static_cast<int>(std::lround(position.x)),
                    static_cast<int>(std::lround(position.y)));
    return ok();
  });
}

Status GtkWebViewImpl::set_size(LogicalSize size) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    if (!m_layout) return Error{"WebView 不在子 WebView 布局中"};
    m_size = size;
    gtk_widget_set_size_request(widget(), std::max(0, static_cast<int>(std::lround(size.width))),
                                std::max(0, static_cast<int>(std::lround(size.height))));
    return ok();
  });
}

Result<LogicalPosition> GtkWebViewImpl::position() {
  return on_main([&]() -> Result<LogicalPosition> {
    if (!m_view.get()) return Error{kWebViewGone};
    return m_position;
  });
}

Result<LogicalSize> GtkWebViewImpl::size() {
  return on_main([&]() -> Result<LogicalSize> {
    if (!m_view.get()) return Error{kWebViewGone};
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
    if (!m_view.get()) return Error{kWebViewGone};
    gtk_widget_destroy(widget());
    return ok();
  });
}

Status GtkWebViewImpl::set_background_transparent() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    if (content_drawn_plain()) {
      // Drawn without compositing, the engine fills a transparent background
      // black. A content view is the lowest child of its window and the
      // window is opaque, so all that lies below the view is the window's own
      // background: painted by the view itself, it looks the same.
      const GdkRGBA below = window_background();
      webkit_web_view_set_background_color(m_view.get(), &below);
      return ok();
    }
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(m_view.get(), &clear);
    return ok();
  });
}

Result<double> GtkWebViewImpl::set_view_opacity(double opacity) {
  return on_main([&]() -> Result<double> {
    if (!m_view.get()) return Error{kWebViewGone};
    if (!content_drawn_plain()) return opacity;
    // GTK draws the view into a group and lays it over the window at that
    // opacity, without the engine's compositing; the page stays opaque, as
    // a page's opacity would not reach its own background here.
    gtk_widget_set_opacity(widget(), opacity);
    return 1.0;
  });
}

bool GtkWebViewImpl::content_drawn_plain() {
  return m_kind == WebViewKind::ContentPage &&
         webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(m_view.get())) ==
         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

GdkRGBA GtkWebViewImpl::window_background() {
  GdkRGBA colour{1, 1, 1, 1};
  GtkWidget* window = gtk_widget_get_toplevel(widget());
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

Status GtkWebViewImpl::set_see_through(bool on) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    if (!on) {
      if (m_see_through && !m_see_through_end)
        m_see_through_end = g_timeout_add(kSeeThroughLingerMs, &GtkWebViewImpl::on_see_through_over, this);
      return ok();
    }
    if (m_see_through_end) g_source_remove(std::exchange(m_see_through_end, 0));
    if (m_see_through) return ok();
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
    return ok();
  });
}

Result<bool> GtkWebViewImpl::can_go_back() {
  return on_main([&]() -> Result<bool> {
    if (!m_view.get()) return Error{kWebViewGone};
    return webkit_web_view_can_go_back(m_view.get()) != FALSE;
  });
}

Result<bool> GtkWebViewImpl::can_go_forward() {
  return on_main([&]() -> Result<bool> {
    if (!m_view.get()) return Error{kWebViewGone};
    return webkit_web_view_can_go_forward(m_view.get()) != FALSE;
  });
}

Status GtkWebViewImpl::go_back() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    supersede_load(history_target(m_view.get(), Step::Back));
    ask_load();
    return request_load(UserLoad::Kind::Back, {});
  });
}

Status GtkWebViewImpl::go_forward() {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
    supersede_load(history_target(m_view.get(), Step::Forward));
    ask_load();
    return request_load(UserLoad::Kind::Forward, {});
  });
}

Status GtkWebViewImpl::clear_all_browsing_data(std::function<void(Status)> on_done) {
  return on_main([&]() -> Status {
    if (!m_view.get()) return Error{kWebViewGone};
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
