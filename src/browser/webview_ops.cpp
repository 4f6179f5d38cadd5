#include "browser/webview_ops.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>

#include "base/runtime/runtime.h"
#include "browser/caller_labels.h"

namespace wispane {

namespace {

constexpr std::string_view kContentLabelPrefix = "browser-content-";
constexpr std::string_view kNoDataStoreText = "没有可用的 WebView 数据存储";
constexpr std::string_view kClearTimedOutText = "等待系统清除站点数据超时";
constexpr std::string_view kClearTaskFailedText = "等待系统清除任务失败：";

// The web view whose profile is cleared: the session is shared by every web
// view, so any content web view serves, and the launcher when there is none.
std::shared_ptr<WebView> data_store_webview(App& app) {
  std::shared_ptr<WebView> launcher;
  for (auto& [label, view] : app.webviews()) {
    if (label.starts_with(kContentLabelPrefix)) return view;
    if (label == "main") launcher = view;
  }
  return launcher;
}

}  // namespace

Result<std::shared_ptr<Window>> browser_window_by_id(App& app, std::uint64_t id) {
  auto window = app.window(make_browser_labels(id).window_label);
  if (!window) return Error{std::string(kBrowserClosedText)};
  return window;
}

Result<std::shared_ptr<WebView>> content_webview_of(App& app, const BrowserLabels& browser) {
  auto content = app.webview(browser.content_label);
  if (!content) return Error{std::string(kContentGoneText)};
  return content;
}

Result<std::shared_ptr<WebView>> content_webview_of_toolbar(App& app, std::string_view toolbar_label) {
  return content_webview_of(app, TRY(resolve_toolbar_label(app.state<BrowserManager>(), toolbar_label)));
}

std::string format_opacity(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "1";
  return std::string(buffer, end);
}

Result<double> apply_content_opacity(WebView& view, double opacity) {
  const double applied = std::clamp(opacity, kMinContentOpacity, kMaxContentOpacity);
  // NOTE: where the view draws the opacity itself, the page is set to 1: its
  // own opacity is still overridden, and the two do not multiply.
  const double in_page = TRY(view.set_view_opacity(applied));
  TRY(view.eval("document.documentElement.style.setProperty('opacity','" + format_opacity(in_page) +
                "','important')"));
  // NOTE: the engine's background call runs on the main thread through the
  // framework and answers at once, so no result slot is needed between them.
  TRY(view.set_background_transparent());
  return applied;
}

Result<bool> navigate_history(WebView& view, HistoryDirection direction) {
  const bool back = direction == HistoryDirection::Back;
  const bool possible = TRY(back ? view.can_go_back() : view.can_go_forward());
  if (!possible) return false;
  TRY(back ? view.go_back() : view.go_forward());
  return true;
}

void clear_browsing_data_on_main_thread(WebView& view, Sender<Status> done, Sender<Status> failed) {
  Status started = view.clear_all_browsing_data([done = std::move(done)](Status outcome) { done.send(outcome); });
  // When the clearing could not start, the handler (and with it `done`) is
  // dropped unsent and the failure travels on its own sender.
  if (!started) failed.send(started);
}

Status wait_clear_site_data(Receiver<Status>& outcome, std::chrono::steady_clock::duration deadline) {
  const auto now = std::chrono::steady_clock::now();
  std::optional<Status> received;
  if (deadline > std::chrono::steady_clock::time_point::max() - now) received = outcome.receive();
  else received = outcome.receive_until(now + deadline);
  if (!received) return Error{std::string(kClearTimedOutText)};
  return std::move(*received);
}

Status clear_site_data(App& app, std::chrono::steady_clock::duration deadline) {
  std::shared_ptr<WebView> view = data_store_webview(app);
  if (!view) return Error{std::string(kNoDataStoreText)};
  auto [done, receiver] = make_channel<Status>(1);
  {
    Sender<Status> failed = done;
    TRY(app.post_to_main([view, done = std::move(done), failed = std::move(failed)]() {
      clear_browsing_data_on_main_thread(*view, done, failed);
    }));
  }
  auto waited = app.state<Runtime>().run_blocking(
      [receiver = std::move(receiver), deadline]() mutable { return wait_clear_site_data(receiver, deadline); });
  if (!waited) return Error{std::string(kClearTaskFailedText) + waited.error()};
  return std::move(*waited);
}

}  // namespace wispane
