#pragma once

// Making browser windows: one undecorated outer window with five child web
// views (the remote page, the toolbar across the top and three thin resize
// borders). The creation runs on the main thread as one closure; the commands
// and the tray wait for its single reply on a worker.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/read.h"
#include "base/result.h"
#include "base/url/url.h"
#include "browser/layout.h"
#include "browser/registry.h"
#include "browser/window_state.h"
#include "platform/app.h"

namespace wispane {

class VisibilityController;

// The reply of open_browser and new_browser.
struct BrowserOpenResult {
  std::uint64_t browser_id = 0;
  std::string window_label;
  std::string toolbar_label;
  std::string content_label;
  std::string url;  // the saved record's address, as the parser normalised it

  bool operator==(const BrowserOpenResult&) const = default;
};

// The page a window opens when no address is given.
inline constexpr std::string_view default_start_url = "https://www.bing.com/";

inline constexpr std::string_view kBrowserWindowTitle = "Wispane";
inline constexpr LogicalSize kBrowserInnerSize{920, 620};
inline constexpr LogicalSize kBrowserMinInnerSize{480, 320};

// The parsed address, or "网址格式无效" / "只允许打开 HTTP 或 HTTPS 网页".
Result<Url> check_browsing_url(std::string_view text);

// Runs the creation on the main thread and waits for its reply without a time
// limit; "主线程未返回浏览窗口创建结果" when the loop drops it unrun.
Result<BrowserOpenResult> open_browser_window(App& app, std::optional<std::string> url);

// The creation itself (main thread): checks the address, takes and reserves an
// id, builds the window and, when that fails, leaves no trace of it.
Result<BrowserOpenResult> create_browser_on_main_thread(App& app, std::optional<std::string> url);

// Builds the window of reserved `labels` (main thread). With a saved record it
// restores that window (size, position, pin state, zoom, opacity; the record is
// not written); without one it makes a new window and saves its record. It
// does not undo its partial work when it fails: that is the caller's clean-up.
Result<WindowRecord> build_browser_window(App& app, const BrowserLabels& labels, const Url& url,
                                          const WindowRecord* saved = nullptr);

// The content web view's settings with its handlers.
WebViewSettings build_content_webview(App& app, const BrowserLabels& labels, const Url& url);
Status add_toolbar_webview(App& app, const BrowserLabels& labels, Window& window);
Status add_resize_borders(const BrowserLabels& labels, Window& window);

// Registers the browser window's own event handler.
void hook_browser_window_events(App& app, const BrowserLabels& labels, Window& window);

// Records the browser as the last active one, marks the pointer as not yet
// inside the window and starts its auto-hide watcher (never awaited).
void start_auto_hide_watcher(VisibilityController& controller, App& app, std::uint64_t id);

json::Value opened_browser_json(const BrowserOpenResult& result);
// The compact JSON text of the reply.
std::string encode_opened_browser(const BrowserOpenResult& result);

}  // namespace wispane
