#pragma once

// The commands with which a browser window's own pages (its toolbar and its
// resize borders) act on their window: zoom and opacity of the page, pinning,
// hide mode, the toolbar's busy signals for auto-hide, expanding the toolbar,
// and moving or resizing the window with the mouse. Each body names its browser
// only through its caller (the labels the caller check resolved); none takes a
// browser id. The dispatcher decodes the arguments and runs the check first.
//
// A change that is applied to the page or window and then fails to be saved
// stays applied; the reply is the saving error. The hide mode alone is rolled
// back in the saved record when its write fails.

#include <optional>
#include <string>
#include <string_view>

#include "base/json/read.h"
#include "base/result.h"
#include "browser/registry.h"
#include "browser/window_state.h"
#include "platform/app.h"

namespace wispane {

inline constexpr double kMinZoom = 0.5;
inline constexpr double kMaxZoom = 2.0;

// The toolbar's interaction sources: its more-menu is open, a pointer is
// pressed inside it, the keyboard focus is inside it.
inline constexpr std::string_view kInteractionSources[] = {"menu", "pointer", "focus"};

// "north", "south", "east", "west", "north-east", "north-west", "south-east",
// "south-west"; none for any other text.
std::optional<ResizeDirection> resize_direction_from_text(std::string_view text);

// The opacity on the 0.05 grid: refused outside 0.1 … 1.0 (or not finite) and
// when farther than 0.000001 from a multiple of 0.05; else that multiple.
Result<double> opacity_on_grid(double opacity);

json::Value browser_window_state_json(const WindowRecord& record);

Result<json::Value> get_browser_window_state(App& app, const BrowserLabels& browser);
Result<json::Value> set_browser_zoom(App& app, const BrowserLabels& browser, double zoom);
Result<json::Value> set_browser_opacity(App& app, const BrowserLabels& browser, double opacity);
Result<json::Value> set_browser_always_on_top(App& app, const BrowserLabels& browser, bool on_top);
Result<json::Value> set_browser_hide_mode(App& app, const BrowserLabels& browser, HideMode mode);
Result<json::Value> set_browser_interaction_active(App& app, const BrowserLabels& browser,
                                                   const std::string& source, bool active);
Result<json::Value> set_browser_toolbar_expanded(App& app, const BrowserLabels& browser, bool expanded);
// Both hold auto-hide off for 750 ms before anything can fail, so a refused
// drag or resize still suppresses it.
Result<json::Value> start_browser_drag(App& app, const BrowserLabels& browser);
Result<json::Value> start_browser_resize(App& app, const BrowserLabels& browser, const std::string& direction);

// Sets a page's opacity without saving it: the caller's own content page for
// a toolbar; for the launcher the web view "content-main", which no page of the
// program creates ("浏览窗口尚未打开"). The value is only clamped, not checked.
Result<json::Value> set_content_opacity(App& app, std::string_view caller_label, double opacity);

}  // namespace wispane
