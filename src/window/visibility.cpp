#include "window/visibility.h"

#include <string>

#include "platform/app.h"
#include "platform/webview.h"

namespace wispane {

void reset_pointer_entered(VisibilityController& controller, std::uint64_t id) {
  if (auto flags = controller.pointer_entered.lock()) (**flags)[id] = false;
}

void suppress_auto_hide(VisibilityController& controller, std::uint64_t id, const MonotonicClock& clock) {
  if (auto deadlines = controller.suppress_until.lock()) (**deadlines)[id] = clock.now() + kAutoHideSuppression;
}

void clear_interaction_sources(VisibilityController::InteractionSources& sources, std::uint64_t id) {
  sources.erase(id);
}

void forget_browser_visibility(VisibilityController& controller, std::uint64_t id) {
  if (auto deadlines = controller.suppress_until.lock()) (*deadlines)->erase(id);
  if (auto flags = controller.pointer_entered.lock()) (*flags)->erase(id);
  if (auto sources = controller.interaction_sources.lock()) clear_interaction_sources(**sources, id);
}

Status pause_media_script(WebView& content) { return content.eval(std::string(kMediaPauseScript)); }

void run_auto_hide_watcher(App&, std::uint64_t) {}

}  // namespace wispane
