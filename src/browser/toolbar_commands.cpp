/*
 * Carries out the browser toolbar's commands on one browser named by its labels. Each command
 * checks its input, applies the change to the live outer window or content web view, then writes
 * the setting into the WindowStateStore and answers the applied value as JSON. The hide-mode,
 * interaction, drag and resize commands also adjust auto-hide state in the shared
 * VisibilityController. Because the live change comes first, a failed store write leaves the
 * window changed but its record as it was.
 */
#include "browser/toolbar_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "browser/auto_hide.h"
#include "browser/layout.h"
#include "browser/webview_ops.h"

namespace wispane {

namespace {

constexpr std::string_view kZoomRangeText = "网页缩放必须在 0.5 到 2.0 之间";
constexpr std::string_view kOpacityRangeText = "透明度必须在 0.1 到 1.0 之间";
constexpr std::string_view kOpacityStepText = "透明度必须按 0.05 步进";
constexpr std::string_view kWindowUnavailableText = "浏览窗口已不可用";
constexpr std::string_view kInvalidSourceText = "交互抑制来源无效";
constexpr std::string_view kInvalidDirectionText = "调整尺寸方向无效";
constexpr std::string_view kLauncherContentLabel = "content-main";
constexpr std::string_view kNoLauncherContentText = "浏览窗口尚未打开";

// Twenty steps per unit put the opacity grid 0.05 apart.
constexpr double kOpacitySteps = 20;  // 0.05 apart
constexpr double kOpacityStepTolerance = 0.000001;

Result<std::shared_ptr<Window>> outer_window(App& app, const BrowserLabels& browser) {
  auto window = app.window(browser.window_label);
  if (!window) return Error{std::string(kWindowUnavailableText)};
  return window;
}

// Exact, case-sensitive match against the fixed list of sources.
bool is_interaction_source(std::string_view source) {
  return std::find(std::begin(kInteractionSources), std::end(kInteractionSources), source) !=
         std::end(kInteractionSources);
}

// The registry lock is held only for the assignment and is released on return, before any layout
// work.
Status set_toolbar_flag(BrowserManager& manager, std::uint64_t id, bool expanded) {
  auto entry = TRY(lock_browser_entry(manager, id));
  entry->toolbar_expanded = expanded;
  return ok();
}

}  // namespace

std::optional<ResizeDirection> resize_direction_from_text(std::string_view text) {
  static constexpr std::pair<std::string_view, ResizeDirection> kDirections[] = {
      {"north", ResizeDirection::North},          {"south", ResizeDirection::South},
      {"east", ResizeDirection::East},            {"west", ResizeDirection::West},
      {"north-east", ResizeDirection::NorthEast}, {"north-west", ResizeDirection::NorthWest},
      {"south-east", ResizeDirection::SouthEast}, {"south-west", ResizeDirection::SouthWest},
  };
  // Only these exact lower-case names match; anything else answers nothing.
  for (const auto& [name, direction] : kDirections)
    if (name == text) return direction;
  return std::nullopt;
}

Result<double> opacity_on_grid(double opacity) {
  if (!std::isfinite(opacity) || opacity < kMinContentOpacity || opacity > kMaxContentOpacity)
    return Error{std::string(kOpacityRangeText)};
  // std::round takes halves away from zero.
  const double on_grid = std::round(opacity * kOpacitySteps) / kOpacitySteps;
  // Example: 0.35 gives 7.0 steps and stays 0.35; 0.37 gives 7.4, which rounds to 7, and its
  // distance of 0.02 exceeds the tolerance, so it is refused. The tolerance only absorbs
  // floating-point error, and the snapped value is what is returned.
  if (std::abs(on_grid - opacity) > kOpacityStepTolerance) return Error{std::string(kOpacityStepText)};
  return on_grid;
}

// The keys are camelCase, and the hide mode goes through write_hide_mode rather than as a raw enum
// value.
json::Value browser_window_state_json(const WindowRecord& record) {
  json::Value value = json::Value::object();
  value["opacity"] = record.opacity;
  value["zoom"] = record.zoom;
  value["alwaysOnTop"] = record.always_on_top;
  value["hideMode"] = write_hide_mode(record.hide_mode);
  return value;
}

Result<json::Value> get_browser_window_state(App& app, const BrowserLabels& browser) {
  // Reads the saved record, not the live window, so it answers what was last stored.
  const WindowRecord record = TRY(find_window_state(app.state<WindowStateStore>(), browser.browser_id));
  return browser_window_state_json(record);
}

Result<json::Value> set_browser_zoom(App& app, const BrowserLabels& browser, double zoom) {
  if (!std::isfinite(zoom) || zoom < kMinZoom || zoom > kMaxZoom) return Error{std::string(kZoomRangeText)};
  auto content = TRY(content_webview_of(app, browser));
  TRY(content->set_zoom(zoom));
  TRY(update_window_state_settings(app.state<WindowStateStore>(), browser.browser_id, {.zoom = zoom}));
  return json::Value(zoom);
}

Result<json::Value> set_browser_opacity(App& app, const BrowserLabels& browser, double opacity) {
  const double on_grid = TRY(opacity_on_grid(opacity));
  auto content = TRY(content_webview_of(app, browser));
  // The value that apply_content_opacity answers, not the requested one, is what gets stored and
  // returned.
  const double applied = TRY(apply_content_opacity(*content, on_grid));
  TRY(update_window_state_settings(app.state<WindowStateStore>(), browser.browser_id, {.opacity = applied}));
  return json::Value(applied);
}

Result<json::Value> set_browser_always_on_top(App& app, const BrowserLabels& browser, bool on_top) {
  auto window = TRY(outer_window(app, browser));
  TRY(window->set_always_on_top(on_top));
  // The saved state is what the window manager reports, not what was asked.
  const bool pinned = TRY(window->is_always_on_top());
  TRY(update_window_state_settings(app.state<WindowStateStore>(), browser.browser_id, {.always_on_top = pinned}));
  return json::Value(pinned);
}

Result<json::Value> set_browser_hide_mode(App& app, const BrowserLabels& browser, HideMode mode) {
  // The setting is stored first; when that fails, the auto-hide state is left untouched.
  TRY(update_window_state_settings(app.state<WindowStateStore>(), browser.browser_id, {.hide_mode = mode}));
  // A window switched to leave while the pointer is on its toolbar hides as
  // soon as the pointer leaves it.
  auto& visibility = app.state<VisibilityController>();
  if (mode == HideMode::leave) mark_pointer_entered(visibility, browser.browser_id);
  else reset_pointer_entered(visibility, browser.browser_id);
  wake_auto_hide_watcher(app, browser.browser_id);
  return json::Value(write_hide_mode(mode));
}

Result<json::Value> set_browser_interaction_active(App& app, const BrowserLabels& browser,
                                                   const std::string& source, bool active) {
  if (!is_interaction_source(source)) return Error{std::string(kInvalidSourceText)};
  // A poisoned lock ends the command with its error text; the map holds one set of sources per
  // browser id.
  auto sources = TRY(app.state<VisibilityController>().interaction_sources.lock());
  const std::uint64_t id = browser.browser_id;
  // operator[] creates the set on first use; deactivating a source for an id that has no set does
  // nothing.
  if (active) {
    (*sources)[id].insert(source);
  } else if (auto found = sources->find(id); found != sources->end()) {
    found->second.erase(source);
  }
  // The watcher asks only whether an entry exists, so an empty set must go.
  if (auto found = sources->find(id); found != sources->end() && found->second.empty())
    clear_interaction_sources(*sources, id);
  return json::Value(nullptr);
}

Result<json::Value> set_browser_toolbar_expanded(App& app, const BrowserLabels& browser, bool expanded) {
  auto window = TRY(outer_window(app, browser));
  // The flag is set before the layout, so a failed layout leaves the flag at its new value.
  TRY(set_toolbar_flag(app.state<BrowserManager>(), browser.browser_id, expanded));
  TRY(layout_browser_children(app, browser, *window, std::nullopt,
                              expanded ? ToolbarState::Expanded : ToolbarState::Collapsed));
  return json::Value(expanded);
}

Result<json::Value> start_browser_drag(App& app, const BrowserLabels& browser) {
  // Auto-hide is suppressed before the window lookup, so it stays suppressed even when the window
  // is gone.
  suppress_auto_hide(app.state<VisibilityController>(), browser.browser_id);
  auto window = TRY(outer_window(app, browser));
  TRY(window->start_move_drag());
  return json::Value(nullptr);
}

Result<json::Value> start_browser_resize(App& app, const BrowserLabels& browser, const std::string& direction) {
  // Auto-hide is suppressed before the direction is checked, so an unknown direction still
  // suppresses it.
  suppress_auto_hide(app.state<VisibilityController>(), browser.browser_id);
  const std::optional<ResizeDirection> edge = resize_direction_from_text(direction);
  if (!edge) return Error{std::string(kInvalidDirectionText)};
  auto window = TRY(outer_window(app, browser));
  TRY(window->start_resize_drag(*edge));
  return json::Value(nullptr);
}

Result<json::Value> set_content_opacity(App& app, std::string_view caller_label, double opacity) {
  std::shared_ptr<WebView> target;
  // The launcher calls with label "main" and targets its content view "content-main"; any other
  // caller is taken as a toolbar whose content view is looked up. The opacity is neither checked
  // against the grid nor stored here.
  if (caller_label == "main") {
    target = app.webview(kLauncherContentLabel);
    if (!target) return Error{std::string(kNoLauncherContentText)};
  } else {
    target = TRY(content_webview_of_toolbar(app, caller_label));
  }
  return json::Value(TRY(apply_content_opacity(*target, opacity)));
}

}  // namespace wispane
