#pragma once

// The content web view's four handlers and the load state they push into the
// browser's toolbar page. Pages stay on http and https; mail, phone and message
// links go to the system; everything else is cancelled. Nothing here answers a
// command: a failure is dropped or written as one diagnostic line.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/url/url.h"
#include "browser/registry.h"
#include "platform/app.h"

namespace wispane {

enum class UrlSchemeClass {
  Web,       // http, https
  External,  // mailto, tel, sms: handed to the system
  Other,     // every other scheme
};

// Exact on the scheme as the parser gives it (lower case).
UrlSchemeClass classify_url_scheme(const Url& url);

// An address as the program keeps and shows it: the parser's serialisation
// without the password (the user name stays), or the text itself when the
// parser rejects it (such a text never equals a parsed one). Every address the
// engine reports goes through here before it reaches the registry, the saved
// window, the history, the toolbar or the clipboard; the engine itself keeps
// the credentials the user typed for the page's own requests.
std::string normalized_address(std::string_view text);

// Hands an external-class address from `page` to the system shell, when the
// user pressed in that page within kUserActivationWindow: one press, one
// link, so that a page cannot start the mail or phone program over and over
// on its own (allow_external_hand_over). Any other address is left alone. A
// failure, and a link without such a press, is written as
// "EXTERNAL_PROTOCOL_ERROR scheme={} error={}".
void launch_external_url(App& app, WebView& page, const Url& url);

NavigationDecision on_navigation_request(App& app, WebView& page, std::string_view address);
// The framework has already refused the new window of `page`; a web target is
// loaded in the content web view `content_label` instead.
void on_new_window_request(App& app, WebView& page, std::string_view content_label, std::string_view target);
void on_page_load(App& app, std::uint64_t id, WebView& content, const PageLoadEvent& event);
void on_document_title_changed(App& app, std::uint64_t id, const std::string& title);

// How long a page load may take before the toolbar hears "timeout".
inline constexpr std::chrono::seconds kNavigationTimeout{25};

// The active load is over, however it ended: nothing loads, no start waits.
void end_loading(BrowserEntry& browser);

// Ends a load that is still the active one of its browser once its time is up.
void navigation_timeout_task(App& app, std::uint64_t id, std::uint64_t seq);

// Stopped: the page's web process ended and the page stays gone until the user
// loads it again (browser/page_recovery.h).
enum class NavigationState { Started, Finished, Timeout, Title, Stopped };

inline constexpr std::string_view kNavigationStateEvent = "wispane:navigation-state";

// The script that stores the state on the toolbar page's body and dispatches
// the event; "" when the detail cannot be written.
std::string navigation_state_script(std::uint64_t id, NavigationState state, const std::string& url,
                                    const std::string& title);

// Pushes the browser's address, title and `state` into its toolbar page. Sends
// nothing and reports nothing when the toolbar or the entry is gone.
void emit_navigation_state(App& app, std::uint64_t id, NavigationState state);

// The content web view's handlers for one browser's loads, titles, links and
// presses; the factory adds the one for the end of its web process
// (browser/page_recovery.h), which calls back into this module.
WebViewHandlers content_webview_handlers(App& app, std::uint64_t id, std::string content_label);

}  // namespace wispane
