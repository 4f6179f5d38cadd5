#include "app/caller_checks.h"

#include "base/url/url.h"
#include "browser/caller_labels.h"
#include "browser/webview_ops.h"

namespace wispane {

namespace {

constexpr std::string_view kMainLabel = "main";
constexpr std::string_view kSettingsLabel = "settings";

// Wraps one of the fixed refusal texts as the Status error.
Status fail(std::string_view text) { return Error{std::string(text)}; }

}  // namespace

bool is_local_app_url(std::string_view url) {
  // NOTE: our framework serves the embedded pages in one form only, the custom
  // scheme with the host "localhost"; there is no http(s) local-asset host here,
  // so that second form has no counterpart and is not admitted.
  const auto parsed = Url::parse(url);
  return parsed && parsed->scheme() == "wispane" && parsed->hostname() == "localhost";
}

Status require_local_app_page(const CallerPage& caller) {
  // An unreadable URL fails with the framework's own text, not with kNotLocalPageText.
  auto url = TRY(caller.current_url());
  if (!is_local_app_url(url)) return fail(kNotLocalPageText);
  return ok();
}

Status require_local_main_origin(const CallerPage& caller) {
  // The label is checked before the URL, so a wrong label is refused with kNotMainText even when
  // the URL cannot be read.
  if (caller.label() != kMainLabel) return fail(kNotMainText);
  return require_local_app_page(caller);
}

Status require_settings_origin(const CallerPage& caller) {
  // The main window is admitted to settings commands too.
  if (caller.label() != kSettingsLabel && caller.label() != kMainLabel) return fail(kNotSettingsText);
  return require_local_app_page(caller);
}

Status require_app_page_origin(const CallerPage& caller, BrowserManager& manager) {
  const std::string& label = caller.label();
  // main and settings skip the browser lookup and take the settings check instead.
  if (label == kMainLabel || label == kSettingsLabel) return require_settings_origin(caller);
  TRY(require_local_app_page(caller));
  if (resolve_toolbar_label(manager, label)) return ok();
  // The toolbar's error is dropped: the border resolver's text is the answer.
  auto border = resolve_resize_border_label(manager, label);
  if (!border) return Error{std::move(border).error()};
  return ok();
}

Result<BrowserLabels> require_toolbar_origin(const CallerPage& caller, BrowserManager& manager) {
  TRY(require_local_app_page(caller));
  return resolve_toolbar_label(manager, caller.label());
}

Result<BrowserLabels> resolve_caller_browser(const CallerPage& caller, BrowserManager& manager) {
  TRY(require_app_page_origin(caller, manager));
  // Resolves the label again once the origin check has passed, trying the toolbar first and then
  // the border.
  if (auto toolbar = resolve_toolbar_label(manager, caller.label())) return std::move(toolbar).value();
  return resolve_resize_border_label(manager, caller.label());
}

Status require_main_origin_for_browser(const CallerPage& caller, BrowserManager& manager,
                                       std::uint64_t browser_id) {
  TRY(require_local_main_origin(caller));
  // An unknown browserId is refused with the lookup's error, and the found entry is not kept.
  TRY(find_browser_entry(manager, browser_id));
  return ok();
}

Result<CallerContent> caller_content_webview(App& app, const CallerPage& caller) {
  const BrowserLabels browser = TRY(require_toolbar_origin(caller, app.state<BrowserManager>()));
  auto content = TRY(content_webview_of(app, browser));
  return CallerContent{browser, std::move(content)};
}

}  // namespace wispane
