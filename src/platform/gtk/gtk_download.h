#pragma once

#include <webkit2/webkit2.h>

namespace wispane::gtk {

// Takes charge of every download of the web views of `context` (main thread).
// A download goes only into the user's download folder, under a safe name that
// no file has yet; it never replaces, truncates or deletes a file that was
// there, and a failed or cancelled one removes only the file it made itself.
// The program's own pages download nothing, and a content view's download
// starts only when its handler allows it (WebViewHandlers::on_user_action),
// told whether it is the user's own main-frame load or the page's.
void watch_downloads(WebKitWebContext* context);

}  // namespace wispane::gtk
