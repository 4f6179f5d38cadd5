/*
 * Maps page addresses and request paths onto the program's local origin. resolve_page_url puts
 * kLocalOriginUrl before any address without a scheme, and is_local_origin_url recognises
 * addresses on that scheme and host. asset_key_for_path turns a request path into an asset key,
 * and content_type_for_key picks a MIME type from that key's extension.
 */
#include "platform/local_origin.h"

#include "base/url/url.h"

namespace wispane {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Takes the text after the last dot of the final segment: "/x.tar.gz" gives "gz", while "/a.b/c"
// has its dot before the last slash and gives empty.
std::string_view extension_of(std::string_view key) {
  const size_t slash = key.rfind('/');
  const size_t dot = key.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return key.substr(dot + 1);
}

}  // namespace

bool has_url_scheme(std::string_view url) {
  // A scheme is an ASCII letter followed by letters, digits, "+", "-" or ".", then ":".
  if (url.empty() || !is_ascii_alpha(url[0])) return false;
  for (size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return true;
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // Running out of text without a colon means there is no scheme, so "index.html" stays relative.
  return false;
}

bool is_local_origin_url(std::string_view url) {
  const auto parsed = Url::parse(url);
  return parsed && parsed->scheme() == kLocalScheme && parsed->hostname() == kLocalHost;
}

std::string resolve_page_url(std::string_view url) {
  if (has_url_scheme(url)) return std::string(url);
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  return std::string(kLocalOriginUrl) + std::string(url);
}

std::string asset_key_for_path(std::string_view path) {
  const size_t end = path.find_first_of("?#");
  if (end != std::string_view::npos) path = path.substr(0, end);
  // Query and fragment are cut first, so "/?x=1" and "#top" also map to "/index.html".
  if (path.empty() || path == "/") return "/index.html";
  std::string key(path);
  if (key.front() != '/') key.insert(key.begin(), '/');
  return key;
}

std::string_view content_type_for_key(std::string_view key) {
  const std::string_view ext = extension_of(key);
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr Entry kTypes[] = {
      {"html", "text/html"},        {"htm", "text/html"},          {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},           {"json", "application/json"},
      {"svg", "image/svg+xml"},     {"png", "image/png"},          {"ico", "image/x-icon"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},        {"webp", "image/webp"},
      {"woff2", "font/woff2"},      {"txt", "text/plain"},         {"map", "application/json"},
  };
  // Matching is exact and case-sensitive, so "PNG", or a key with no extension (empty text), falls
  // through to application/octet-stream.
  for (const Entry& e : kTypes)
    if (e.ext == ext) return e.type;
  return "application/octet-stream";
}

}  // namespace wispane
