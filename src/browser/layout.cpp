/*
 * Works out where a browser window's toolbar, three resize borders and content web views go, in
 * logical pixels, and places them. layout_browser_children turns the physical inner size into
 * logical pixels, gets bounds from compute_browser_layout, then moves and sizes the toolbar, the
 * borders and the content in that order.
 */
#include "browser/layout.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace wispane {

namespace {

constexpr std::string_view kToolbarMissingText = "找不到浏览器工具栏";
constexpr std::string_view kBorderMissingText = "找不到窗口缩放边框";

// Position first, then size; the first failure is returned and the size is left unset.
Status place(WebView& view, const ChildBounds& bounds) {
  TRY(view.set_position(bounds.position));
  return view.set_size(bounds.size);
}

}  // namespace

// Example: 800 × 600 collapsed gives toolbar 800 × 54 at the top, west and east 6 × 588 at y 6
// (east at x 794), south 800 × 6 at y 594, and content 800 × 546 at y 54.
BrowserLayout compute_browser_layout(double w, double h, ToolbarState toolbar) {
  const double t = toolbar == ToolbarState::Expanded ? kExpandedToolbarHeight : kToolbarHeight;
  const double b = kResizeBorderThickness;
  // Heights are clamped to at least 1. For h = 0, the content starts at 1 and is 1 high.
  const double tall = std::max(h, 1.0);
  const double side = std::max(h - 2 * b, 1.0);
  const double c = std::min(tall, kToolbarHeight);
  BrowserLayout layout;
  layout.toolbar = {{0, 0}, {w, std::min(tall, t)}};
  layout.west = {{0, b}, {b, side}};
  layout.east = {{std::max(w - b, 0.0), b}, {b, side}};
  layout.south = {{0, std::max(h - b, 0.0)}, {w, b}};
  layout.content = {{0, c}, {w, std::max(h - c, 1.0)}};
  return layout;
}

Status layout_browser_children(App& app, const BrowserLabels& labels, Window& window,
                               std::optional<PhysicalSize> inner_size, ToolbarState toolbar) {
  const PhysicalSize size = inner_size ? *inner_size : TRY(window.inner_size());
  const double scale = TRY(window.scale_factor());
  // A 1600 × 1200 physical size at scale 2 gives an 800 × 600 layout.
  const BrowserLayout layout = compute_browser_layout(size.width / scale, size.height / scale, toolbar);

  auto toolbar_view = app.webview(labels.toolbar_label);
  if (!toolbar_view) return Error{std::string(kToolbarMissingText)};
  // The toolbar page paints only its strip, menu and bubbles; reaching down
  // over the content, it must let the content show everywhere else. Collapsed,
  // the strip covers the whole view and nothing needs to show through.
  TRY(toolbar_view->set_see_through(toolbar == ToolbarState::Expanded));
  TRY(place(*toolbar_view, layout.toolbar));
  const std::pair<const std::string*, const ChildBounds*> borders[] = {{&labels.resize_west_label, &layout.west},
                                                                       {&labels.resize_east_label, &layout.east},
                                                                       {&labels.resize_south_label, &layout.south}};
  // A missing border fails here, after the toolbar and any earlier borders have already been
  // moved.
  for (const auto& [label, bounds] : borders) {
    auto border = app.webview(*label);
    if (!border) return Error{std::string(kBorderMissingText)};
    TRY(place(*border, *bounds));
  }
  if (auto content = app.webview(labels.content_label)) TRY(place(*content, layout.content));
  return ok();
}

}  // namespace wispane
