#pragma once

// The commands that open a browser window, the launcher's commands for the
// open ones (list, focus, show, hide, close, and the same for all of them) and
// the toolbar's own close button. The dispatcher decodes the arguments and runs the caller check
// first; each body answers the command's JSON reply (null for most) or its
// error text. The bodies hand over to the orderly close, the placement on the
// mouse's screen and the hiding with its media pause.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/read.h"
#include "base/result.h"
#include "browser/registry.h"
#include "browser/window_state.h"
#include "platform/app.h"

namespace wispane {

// One item of list_browser_windows.
struct BrowserWindowSummary {
  std::uint64_t browser_id = 0;
  std::string title;  // the page title, or its address when the title is blank
  std::string url;
  bool visible = false;
  bool always_on_top = false;
  HideMode hide_mode = HideMode::none;

  bool operator==(const BrowserWindowSummary&) const = default;
};

json::Value browser_window_summary_json(const BrowserWindowSummary& summary);

// JSON null for a body that answers nothing, or the body's error.
Result<json::Value> null_reply(const Status& status);

// The live browsers in ascending id order with their saved settings and
// visibility. All or nothing: a browser whose record or window is missing
// fails the whole listing.
Result<std::vector<BrowserWindowSummary>> list_browser_windows(App& app);

// Focusing and showing are the same: the window comes onto the screen under
// the mouse ("浏览窗口已关闭" when its outer window is gone).
Status show_browser_window(App& app, std::uint64_t id);

// Closes every live browser window in ascending id order; the first failure
// stops the loop, the windows closed before it stay closed.
Status close_all_browser_windows(App& app);

// The command bodies.
// A new browser window on `url`, or on the start page when no address is
// given; the reply object of the factory. open_browser and new_browser share it.
Result<json::Value> open_browser_command(App& app, const std::optional<std::string>& url);
Result<json::Value> close_browser_command(App& app, const BrowserLabels& browser);
Result<json::Value> list_browser_windows_command(App& app);
Result<json::Value> show_browser_window_command(App& app, std::uint64_t id);
Result<json::Value> hide_browser_window_command(App& app, std::uint64_t id);
Result<json::Value> close_browser_window_command(App& app, std::uint64_t id);
Result<json::Value> show_all_browser_windows_command(App& app);
Result<json::Value> hide_all_browser_windows_command(App& app);
Result<json::Value> close_all_browser_windows_command(App& app);

}  // namespace wispane
