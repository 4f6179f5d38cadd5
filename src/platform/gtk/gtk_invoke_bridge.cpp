#include "platform/gtk/gtk_invoke_bridge.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/gtk/glib_util.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/webkit_ref.h"
#include "platform/invoke.h"

namespace wispane::gtk {

namespace {

constexpr const char* kHandlerName = "wispane";

// How many of a remote page's messages go to the program's process at a time.
constexpr int kRemoteMessagesInFlight = 16;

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
//
// A remote page's messages, which every command refuses, go at most
// kRemoteMessagesInFlight at a time, __wispaneInvoke's too; the others wait
// here, in the page's own process, until one is answered. A thousand texts
// at the limit posted at once had the engine copy a GiB into the program's
// process and held every window and command there for seconds. Every message
// still gets its own answer.
constexpr const char* kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.wispane;
  if (!handler) return;
  const proto = Object.getPrototypeOf(handler);
  const posted = proto.postMessage;
  const limit = @LIMIT@;
  const most = @IN_FLIGHT@;
  const Failure = Error;  // the engine's own refusal is a plain Error
  const NewPromise = Promise;
  const then = Promise.prototype.then;
  const refuse = Promise.reject.bind(Promise);
  let inFlight = 0;
  let first = null;  // the messages waiting, oldest first, as a list of their own
  let last = null;
  const send = (target, message) => {
    const answer = posted.call(target, message);
    if (most === Infinity) return answer;
    inFlight++;
    const settled = () => {
      inFlight--;
      while (first && inFlight < most) {
        const waiting = first;
        first = waiting.next;
        if (!first) last = null;
        try {
          then.call(send(waiting.target, waiting.message), waiting.resolve, waiting.reject);
        } catch (error) {
          waiting.reject(error);
        }
      }
    };
    return then.call(answer, (value) => (settled(), value), (error) => { settled(); throw error; });
  };
  const post = (target, message) => {
    if (typeof message !== 'string' || message.length > limit) return refuse(new Failure('@REFUSAL@'));
    if (inFlight < most) return send(target, message);
    return new NewPromise((resolve, reject) => {
      const waiting = { target, message, resolve, reject, next: null };
      if (last) last.next = waiting; else first = waiting;
      last = waiting;
    });
  };
  Object.defineProperty(proto, 'postMessage', {
    value: function postMessage(message) { return post(this, message); },
    writable: false, configurable: false,
  });
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const invoke = (cmd, args) => {
    let message;
    try {
      message = stringify({ cmd, args: args === undefined ? {} : args });
    } catch (error) {
      return refuse(String(error));
    }
    return then.call(post(handler, message), (text) => parse(text), (error) => {
      throw (error && typeof error === 'object' && 'message' in error) ? error.message : error;
    });
  };
  Object.defineProperty(window, '__wispaneInvoke', { value: invoke, writable: false, configurable: false });
})();)JS";

std::string make_bridge_script(std::string_view in_flight) {
  std::string text = kBridgeScript;
  const auto put = [&text](std::string_view name, std::string_view value) {
    text.replace(text.find(name), name.size(), value);
  };
  put("@LIMIT@", std::to_string(kBridgeMessageMaxBytes));
  put("@REFUSAL@", kBadInvokeMessageText);  // plain text: no quote or backslash to escape
  put("@IN_FLIGHT@", in_flight);
  return text;
}

// The program's own pages send as many at a time as they like.
const std::string& bridge_script(WebViewKind kind) {
  static const std::string own = make_bridge_script("Infinity");
  static const std::string remote = make_bridge_script(std::to_string(kRemoteMessagesInFlight));
  return kind == WebViewKind::LocalPage ? own : remote;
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

void add_invoke_bridge(WebKitUserContentManager* content, WebViewKind kind) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  auto script = GRef<WebKitUserScript>::adopt(webkit_user_script_new(bridge_script(kind).c_str(),
                                                                     WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                     nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

void handle_invoke_message(GtkApp& app, std::shared_ptr<WebView> caller, JSCValue* value,
                           WebKitScriptMessageReply* reply) {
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
    return;
  }
  auto sink = std::make_shared<GtkReplySink>(app, reply, jsc_value_get_context(value));
  Invocation invocation(std::move(message->command), std::move(message->args), std::move(caller),
                        InvokeReply(std::move(sink)));
  dispatch_invocation(app, app.hooks().invoke_handler, std::move(invocation));
}

}  // namespace wispane::gtk
