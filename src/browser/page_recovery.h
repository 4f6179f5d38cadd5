#pragma once

// What a browser window does when the web process of its page ends: the page
// is loaded again once by itself; when it ends again within a minute of that,
// it stays gone and the toolbar says that it stopped, so that a page that
// cannot run does not start over and over. The toolbar's reload brings it
// back. An end the program itself asked for (a page's dialog held back a load
// of the user's, which goes on at once) needs neither.

#include <chrono>
#include <cstdint>

#include "platform/app.h"

namespace wispane {

// How long after a page was loaded again by itself its next end leaves it stopped.
inline constexpr std::chrono::seconds kProcessReloadWindow{60};

void on_content_process_ended(App& app, std::uint64_t id, WebView& content, WebProcessEnd end);

// Tells the toolbar page of browser `id` what its window shows now: address,
// title, and whether the page loads, stands, or stopped. For a toolbar page
// that has just loaded (a new window, or the program's own pages loaded again
// after their process ended), which missed what was told before.
void emit_current_navigation_state(App& app, std::uint64_t id);

// The toolbar web view's handlers: each load of its page that finishes gets
// the current state.
WebViewHandlers toolbar_webview_handlers(App& app, std::uint64_t id);

}  // namespace wispane
