#include "app/second_instance.h"

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "browser/auto_hide.h"
#include "browser/placement.h"
#include "browser/webview_ops.h"
#include "platform/app.h"

namespace wispane {

namespace {

Status show_target_browser(App& app) {
  const std::uint64_t last_active = app.state<VisibilityController>().last_active_browser.load();
  const std::uint64_t id = TRY(resolve_target_browser(app, last_active));
  const std::shared_ptr<Window> window = TRY(browser_window_by_id(app, id));
  return show_browser_on_cursor_screen(app, id, *window);
}

}  // namespace

void on_second_instance(App& app, std::vector<std::string>, std::string) {
  if (show_target_browser(app)) return;
  // Whatever went wrong, the user at least sees the launcher; its own failure
  // has nowhere to go.
  (void)show_main_window(app);
}

}  // namespace wispane
