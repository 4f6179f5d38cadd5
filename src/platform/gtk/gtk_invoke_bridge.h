#pragma once

// The invoke bridge of a view's page: the script that gives the page
// `__wispaneInvoke`, the limit on what the page may post, and the native side
// that reads a page's message and answers it (platform/invoke.h). Main thread.

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/webview.h"

namespace wispane::gtk {

class GtkApp;

// The signal of a content manager given the bridge that carries the page's messages.
inline constexpr const char* kInvokeMessageSignal = "script-message-with-reply-received::wispane";

// Gives `content` the bridge: its message handler, and its script in every
// frame's main world before any page script. A remote page's (a view of
// `kind` ContentPage) holds all but a few of its messages back at a time.
void add_invoke_bridge(WebKitUserContentManager* content, WebViewKind kind);

// One message of `caller`'s page, answered through `reply`: refused for its
// form alone, or dispatched to the program's invoke handler.
void handle_invoke_message(GtkApp& app, std::shared_ptr<WebView> caller, JSCValue* value,
                           WebKitScriptMessageReply* reply);

}  // namespace wispane::gtk
