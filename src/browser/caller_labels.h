#pragma once

// Resolving the label of a calling web view to the browser it belongs to. Only
// canonical labels count (decimal id, no sign, no leading zeros, id in range), and
// the registry decides whether that browser is live.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "browser/registry.h"

namespace wispane {

inline constexpr std::string_view kNotAToolbarText = "命令只能由浏览器工具栏调用";
inline constexpr std::string_view kNotAResizeBorderText = "命令只能由窗口缩放边框调用";

// The browser id of a canonical toolbar label, or none when it is malformed.
std::optional<std::uint64_t> toolbar_label_id(std::string_view label);
// The browser id of a canonical west, east or south border label, or none.
std::optional<std::uint64_t> resize_border_label_id(std::string_view label);

// True when the label is the west, east or south border label of the set.
bool is_resize_border_label(const BrowserLabels& labels, std::string_view label);

// The labels of the live browser whose toolbar carries this label.
Result<BrowserLabels> resolve_toolbar_label(BrowserManager& manager, std::string_view label);
// The labels of the live browser one of whose resize borders carries this label.
Result<BrowserLabels> resolve_resize_border_label(BrowserManager& manager, std::string_view label);

}  // namespace wispane
