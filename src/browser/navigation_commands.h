#pragma once

// The bodies of the commands with which a toolbar page drives its content page
// (reload, load a typed address, back, forward, read or hand over its address),
// and of `open_external_url`, with which the program's own pages hand a mail,
// phone or message link to the system. Each runs on the main thread after the
// dispatcher decoded its arguments and ran its caller check; a failure answers
// one error text and changes nothing.

#include <string>

#include "base/json/read.h"
#include "base/result.h"
#include "platform/app.h"

namespace wispane {

inline constexpr std::string_view kInvalidExternalUrl = "外部链接格式无效";
inline constexpr std::string_view kExternalSchemeNotAllowed = "只允许 mailto、tel 或 sms 外部协议";

// The web view's current address as the URL parser serialises it, or the
// framework's error text when the address cannot be read.
Result<std::string> webview_url_text(WebView& view);

// null.
Result<json::Value> reload_browser(WebView& content);
// The address loaded, as the parser normalised it; only http and https.
Result<json::Value> navigate_browser(WebView& content, const std::string& url);
// The content page's current address. Neither touches the clipboard: the
// toolbar page copies the returned text itself.
Result<json::Value> copy_browser_url(WebView& content);
Result<json::Value> current_browser_url(WebView& content);
// True when the page moved, false when there was no page in that direction.
Result<json::Value> go_back_browser(WebView& content);
Result<json::Value> go_forward_browser(WebView& content);
// Hands the content page's http(s) address to the system; answers it.
Result<json::Value> open_browser_external(App& app, WebView& content);
// Hands a mailto, tel or sms link to the system; answers it.
Result<json::Value> open_external_url(App& app, const std::string& url);

}  // namespace wispane
