/*
 * Opens a browser window through the factory and answers its reply object, or clears site data and
 * answers JSON null.
 */
#include "browser/commands.h"

#include "browser/factory.h"
#include "browser/webview_ops.h"

namespace wispane {

Result<json::Value> open_browser_command(App& app, const std::optional<std::string>& url) {
  return opened_browser_json(TRY(open_browser_window(app, url)));
}

Result<json::Value> clear_site_data_command(App& app) {
  TRY(clear_site_data(app));
  return json::Value(nullptr);
}

}  // namespace wispane
