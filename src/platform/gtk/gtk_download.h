#pragma once

#include <webkit2/webkit2.h>

namespace wispane::gtk {

// Takes charge of every download of the web views of `context` (main thread).
// A download goes only into the user's download folder, under a safe name that
// no file has yet; it never replaces, truncates or deletes a file that was
// there, and a failed or cancelled one removes only the file it made itself.
// The program's own pages download nothing, and a content view's download
// starts only on a press of the user's in it (WebView::spend_user_activation):
// without one (a page's script clicking its own link) nothing is downloaded,
// and each press is good for one download, so that one click cannot fill the
// download folder.
void watch_downloads(WebKitWebContext* context);

}  // namespace wispane::gtk
