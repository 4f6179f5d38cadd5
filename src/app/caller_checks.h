#pragma once

// The checks that decide which web view may run which command. Every check
// rests on two facts about the calling web view: its label and the URL of the
// page it shows at the moment of the call. A failed check changes nothing and
// answers one text for the calling page.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "browser/manager.h"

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
Status require_toolbar_origin(const CallerPage& caller, BrowserManager& manager);
Result<BrowserLabels> resolve_caller_browser(const CallerPage& caller, BrowserManager& manager);
Status require_main_origin_for_browser(const CallerPage& caller, BrowserManager& manager,
                                       std::uint64_t browser_id);

}  // namespace wispane
