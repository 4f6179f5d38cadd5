#pragma once

// The checks that decide which web view may run which command. Every check
// rests on two facts about the calling web view: its label and the URL of the
// page it shows at the moment of the call. A failed check changes nothing and
// answers one text for the calling page.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "browser/manager.h"
#include "platform/app.h"

namespace wispane {

// The calling web view as the checks see it.
class CallerPage {
 public:
  virtual ~CallerPage() = default;
  virtual const std::string& label() const = 0;
  // The page URL now, or the framework's text when it cannot be read.
  virtual Result<std::string> current_url() const = 0;
};

inline constexpr std::string_view kNotLocalPageText = "调用来源不是应用本地界面";
inline constexpr std::string_view kNotMainText = "远程网页无权调用本地命令";
inline constexpr std::string_view kNotSettingsText = "远程网页无权调用设置命令";

// True when the URL is on the local origin the embedded pages are served from.
bool is_local_app_url(std::string_view url);

Status require_local_app_page(const CallerPage& caller);
Status require_local_main_origin(const CallerPage& caller);
Status require_settings_origin(const CallerPage& caller);
Status require_app_page_origin(const CallerPage& caller, BrowserManager& manager);
// The toolbar check answers the labels of the browser it resolved, so that a
// command body need not resolve its caller again.
Result<BrowserLabels> require_toolbar_origin(const CallerPage& caller, BrowserManager& manager);
Result<BrowserLabels> resolve_caller_browser(const CallerPage& caller, BrowserManager& manager);
Status require_main_origin_for_browser(const CallerPage& caller, BrowserManager& manager,
                                       std::uint64_t browser_id);

// What `caller_content_webview` admits: the calling toolbar's browser and its
// content web view.
struct CallerContent {
  BrowserLabels browser;
  std::shared_ptr<WebView> content;
};

// `caller_content_webview`: the toolbar check, then the content web view of that
// toolbar's browser ("浏览内容 WebView 已不可用" when it is gone).
Result<CallerContent> caller_content_webview(App& app, const CallerPage& caller);

}  // namespace wispane
