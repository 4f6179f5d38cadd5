#include "app/command.h"

#include "base/runtime/runtime.h"
#include "browser/caller_labels.h"
#include "storage/store.h"

namespace wispane {

Result<std::shared_ptr<WebView>> content_webview_of_toolbar(App& app, std::string_view toolbar_label) {
  auto labels = TRY(resolve_toolbar_label(app.state<BrowserManager>(), toolbar_label));
  auto content = app.webview(labels.content_label);
  if (!content) return Error{"浏览内容 WebView 已不可用"};
  return content;
}

Result<std::shared_ptr<WebView>> caller_content_webview(App& app, const CallerPage& caller) {
  TRY(require_toolbar_origin(caller, app.state<BrowserManager>()));
  return content_webview_of_toolbar(app, caller.label());
}

namespace detail {

BrowserManager& browser_manager(App& app) { return app.state<BrowserManager>(); }

void post_storage_body(App& app, Task body) {
  app.state<AppDataStore>().writes.post(app.state<Runtime>(), std::move(body));
}

}  // namespace detail

}  // namespace wispane
