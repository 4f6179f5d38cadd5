#pragma once

// Where a browser window's five web views go inside it: the toolbar across
// the top (reaching down over the page while expanded), three thin resize
// borders at the sides and the bottom, and the page below the toolbar.

#include <optional>

#include "base/result.h"
#include "browser/registry.h"
#include "platform/app.h"

namespace wispane {

inline constexpr double kToolbarHeight = 54;
inline constexpr double kExpandedToolbarHeight = 420;
inline constexpr double kResizeBorderThickness = 6;

enum class ToolbarState { Collapsed, Expanded };

struct ChildBounds {
  LogicalPosition position;
  LogicalSize size;
  bool operator==(const ChildBounds&) const = default;
};

struct BrowserLayout {
  ChildBounds toolbar;
  ChildBounds west;
  ChildBounds east;
  ChildBounds south;
  ChildBounds content;
};

// The children's bounds for an inner size of `width` × `height` logical pixels.
// The content always starts at 54 (or the window's height when smaller): an
// expanded toolbar reaches down over it.
BrowserLayout compute_browser_layout(double width, double height, ToolbarState toolbar);

// Places the five web views for the given inner size (physical pixels), or the
// window's own when none is given. A missing toolbar or border fails; a missing
// content web view does not.
Status layout_browser_children(App& app, const BrowserLabels& labels, Window& window,
                               std::optional<PhysicalSize> inner_size, ToolbarState toolbar);

}  // namespace wispane
