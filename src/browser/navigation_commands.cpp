#include "browser/navigation_commands.h"

#include "base/url/url.h"
#include "browser/factory.h"
#include "browser/navigation.h"
#include "browser/webview_ops.h"
#include "platform/shell_open.h"

namespace wispane {

namespace {

Result<json::Value> history_step(WebView& content, HistoryDirection direction) {
  return json::Value(TRY(navigate_history(content, direction)));
}

}  // namespace

Result<std::string> webview_url_text(WebView& view) { return normalized_address(TRY(view.url())); }

Result<json::Value> reload_browser(WebView& content) {
  TRY(content.reload());
  return json::Value(nullptr);
}

Result<json::Value> navigate_browser(WebView& content, const std::string& url) {
  const Url parsed = TRY(check_browsing_url(url));
  TRY(content.navigate(parsed.href()));
  // The address field shows the address without its password; the engine
  // loads the page with it.
  return json::Value(normalized_address(parsed.href()));
}

Result<json::Value> copy_browser_url(WebView& content) { return json::Value(TRY(webview_url_text(content))); }

Result<json::Value> current_browser_url(WebView& content) { return json::Value(TRY(webview_url_text(content))); }

Result<json::Value> go_back_browser(WebView& content) { return history_step(content, HistoryDirection::Back); }

Result<json::Value> go_forward_browser(WebView& content) { return history_step(content, HistoryDirection::Forward); }

Result<json::Value> open_browser_external(App& app, WebView& content) {
  const std::string current = TRY(webview_url_text(content));
  // Only a web page leaves for the system's browser; whatever else the content
  // view might show stays where it is.
  const Url parsed = TRY(check_browsing_url(current));
  TRY(app.state<ShellOpener>().open(parsed.href()));
  return json::Value(parsed.href());
}

Result<json::Value> open_external_url(App& app, const std::string& url) {
  auto parsed = Url::parse(url);
  if (!parsed) return Error{std::string(kInvalidExternalUrl)};
  if (classify_url_scheme(*parsed) != UrlSchemeClass::External) return Error{std::string(kExternalSchemeNotAllowed)};
  TRY(app.state<ShellOpener>().open(parsed->href()));
  return json::Value(parsed->href());
}

}  // namespace wispane
