#pragma once

// The names under which a download is saved. A page names its download (the
// link's download attribute, the server's Content-Disposition), so the name is
// hostile: it must not reach outside the download folder, hide the file, carry
// control characters or replace a file that is already there.

#include <cstddef>
#include <string>
#include <string_view>

namespace wispane {

// Longest name handed out, in bytes: room under the file system's 255 for a
// " (n)" counter and the engine's ".wkdownload" partial-file suffix.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;

// The name used when nothing of the suggestion is left.
inline constexpr std::string_view kDefaultDownloadName = "download";

// The suggested name made safe: only its last path component (after the last
// "/" or "\"), without control characters, without leading dots and white space
// or trailing white space, valid UTF-8 (invalid bytes become U+FFFD), and at most
// kMaxDownloadNameBytes long with its extension kept.
std::string safe_download_name(std::string_view suggested);

// The n-th other choice for a safe name that is taken: "report.pdf" with 2
// gives "report (2).pdf"; a name without an extension gets the counter at its
// end. 0 gives the name itself.
std::string numbered_download_name(std::string_view name, unsigned n);

// Whether a download may fetch from `address`: a page's own answers (http,
// https) and what it made itself (data, blob). Any other scheme names a file
// of the user's (file:, or a device such as /dev/zero that never ends) or of
// the program's, which a page's link must not get copied into the download
// folder.
bool is_allowed_download_source(std::string_view address);

}  // namespace wispane
