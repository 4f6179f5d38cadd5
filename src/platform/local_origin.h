#pragma once

// The local origin that serves the program's own pages: wispane://localhost/<path>.
// It is the only form in which the pages are served (there is no http form), so
// it is the only one a caller check should admit.

#include <string>
#include <string_view>

namespace wispane {

inline constexpr std::string_view kLocalScheme = "wispane";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kLocalOriginUrl = "wispane://localhost/";

// "index.html?view=settings" -> "wispane://localhost/index.html?view=settings".
// An address with a scheme is returned unchanged.
std::string resolve_page_url(std::string_view url);

// True when `url` is a page of the local origin: the custom scheme with the host
// "localhost" exactly (port, path, query and fragment are not looked at). The
// program's own views may show nothing else.
bool is_local_origin_url(std::string_view url);

// True when `url` has a scheme ("x:" with x a valid scheme name).
bool has_url_scheme(std::string_view url);

// The asset key of a local-origin request path: the path with query and
// fragment dropped ("/index.html?view=settings" -> "/index.html"); "/" and ""
// map to "/index.html".
std::string asset_key_for_path(std::string_view path);

// Content type of an answer by the key's extension (html, js, css, json, svg,
// png, ico, ...); "application/octet-stream" for anything else.
std::string_view content_type_for_key(std::string_view key);

}  // namespace wispane
