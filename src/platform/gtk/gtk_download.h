#pragma once

#include <webkit2/webkit2.h>

#include <chrono>

namespace wispane::gtk {

// How soon after the user's own click or key press in a content view a
// download of that view may start. Without one (a page's script clicking its
// own link) nothing is downloaded; each press is good for one download, so
// that one click cannot fill the download folder.
inline constexpr std::chrono::seconds kDownloadAfterInput{10};

// Takes charge of every download of the web views of `context` (main thread).
// A download goes only into the user's download folder, under a safe name that
// no file has yet; it never replaces, truncates or deletes a file that was
// there, and a failed or cancelled one removes only the file it made itself.
// The program's own pages download nothing.
void watch_downloads(WebKitWebContext* context);

}  // namespace wispane::gtk
