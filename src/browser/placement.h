#pragma once

// Bringing a window in front of the user on the monitor that holds the mouse
// pointer, and choosing the browser window that the shortcut and a second
// launch act on. The rectangle routines that decide where a window goes are
// pure geometry and live in platform/geometry.h.
//
// A browser counts as present here when the window-state store holds its saved
// record; the registry is not consulted, except that the outer window is found
// by its label.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/app.h"
#include "platform/geometry.h"
#include "platform/monitor.h"

namespace wispane {

inline constexpr std::string_view kNoBrowserWindowText = "当前没有浏览窗口";
inline constexpr std::string_view kMainWindowGoneText = "主窗口已关闭，请重新打开应用";

// The requested browser when it has a saved record, else the one with the
// lowest id; "当前没有浏览窗口" when there is none.
Result<std::uint64_t> resolve_target_browser(App& app, std::uint64_t requested);

// Records the browser as the last active one, lets auto-hide wait for the
// pointer to enter again, moves the window onto the monitor under the mouse
// (centred when it came from another monitor, pulled inside the work area when
// it is already there), then shows, un-minimises and focuses it. When the mouse
// is over no monitor the window is shown where it is.
Status show_browser_on_cursor_screen(App& app, std::uint64_t id, Window& window);

// Shows every saved browser window whose outer window exists on the monitor
// under the mouse, in ascending id order; the first failure is the answer.
// The tray's show-all item and the launcher's command share it.
Status show_all_browser_windows(App& app);

// Shows, un-minimises and focuses the launcher.
Status show_main_window(App& app);

}  // namespace wispane
