/*
 * Reaches app state for the command templates: the browser manager, and the app-data store's write
 * queue for storage bodies.
 */
#include "app/command.h"

#include "base/runtime/runtime.h"
#include "storage/store.h"

namespace wispane {

namespace detail {

BrowserManager& browser_manager(App& app) { return app.state<BrowserManager>(); }

void post_storage_body(App& app, Task body) {
  app.state<AppDataStore>().writes.post(app.state<Runtime>(), std::move(body));
}

}  // namespace detail

}  // namespace wispane
