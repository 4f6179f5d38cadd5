#pragma once

// The web-view operations beyond navigation and script: finding a browser's
// outer window and content web view, a translucent content page, one step
// through the page history, and clearing every kind of website data of the
// program's network session.

#include <chrono>
#include <string>

#include "base/result.h"
#include "base/runtime/channel.h"
#include "browser/registry.h"
#include "platform/app.h"

namespace wispane {

// The outer window "browser-window-{id}"; "浏览窗口已关闭" when it is gone.
Result<std::shared_ptr<Window>> browser_window_by_id(App& app, std::uint64_t id);

inline constexpr std::string_view kContentGoneText = "浏览内容 WebView 已不可用";

// The browser's content web view; "浏览内容 WebView 已不可用" when it is gone.
Result<std::shared_ptr<WebView>> content_webview_of(App& app, const BrowserLabels& browser);
// The same for the live browser whose toolbar carries the label (the toolbar
// resolver's text when none does).
Result<std::shared_ptr<WebView>> content_webview_of_toolbar(App& app, std::string_view toolbar_label);

inline constexpr double kMinContentOpacity = 0.1;
inline constexpr double kMaxContentOpacity = 1.0;

// The shortest decimal that reads back as `value`, without exponent and without
// a fractional part when whole ("1", "0.1", "0.55").
std::string format_opacity(double value);

// Clamps the opacity into 0.1 … 1.0, sets it on the page's root element and
// makes the web view's own background transparent. Answers the value applied.
Result<double> apply_content_opacity(WebView& view, double opacity);

enum class HistoryDirection { Back, Forward };

// True when the web view moved, false when there was no page in that direction.
Result<bool> navigate_history(WebView& view, HistoryDirection direction);

inline constexpr std::chrono::seconds kClearSiteDataDeadline{30};

// Clears all website data of the profile behind one of the program's web views
// (a content web view when one exists, else the launcher's), waiting on a
// blocking thread for the engine's answer for at most 30 seconds. Runs on a
// worker, never on the main thread.
Status clear_site_data(App& app, std::chrono::steady_clock::duration deadline = kClearSiteDataDeadline);

// The main-thread step: starts the clearing; the engine's answer goes through
// `done`, a failure to start it through `failed`.
void clear_browsing_data_on_main_thread(WebView& view, Sender<Status> done, Sender<Status> failed);

// Receives the one outcome, or "等待系统清除站点数据超时" when the deadline passes
// or every sender went without sending.
Status wait_clear_site_data(Receiver<Status>& outcome, std::chrono::steady_clock::duration deadline);

}  // namespace wispane
