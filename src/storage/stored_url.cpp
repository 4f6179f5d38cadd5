// NOTE: interim. A minimal reading of http(s) URLs (lower-case scheme and
// host, default port dropped, empty path as "/") that stands in until the
// WHATWG URL parser of src/base/url/ is on main; then this file calls it.
#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "storage/validate.h"

namespace wispane {
namespace {

struct ParsedUrl {
  std::string scheme;
  std::string userinfo;  // with its "@", or empty
  std::string host;
  std::string port;      // without ":", empty for the default
  std::string path;
  std::string query;     // with "?"
  std::string fragment;  // with "#"
  bool special = false;
  std::string serialize() const {
    if (!special) return scheme + ":" + path + query + fragment;
    return scheme + "://" + userinfo + host + (port.empty() ? "" : ":" + port) + path + query + fragment;
  }
};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::optional<ParsedUrl> parse_url(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
    return std::nullopt;
  for (size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  ParsedUrl url;
  url.scheme = lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  if (url.scheme != "http" && url.scheme != "https") {
    url.path = std::string(rest);
    return url;
  }
  url.special = true;
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    url.userinfo = std::string(authority.substr(0, at + 1));
    authority.remove_prefix(at + 1);
  }
  size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos) {
    std::string_view port = authority.substr(port_colon + 1);
    authority = authority.substr(0, port_colon);
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    if (!port.empty() && port != (url.scheme == "http" ? "80" : "443")) url.port = std::string(port);
  }
  if (authority.empty()) return std::nullopt;
  url.host = lower(authority);
  size_t q = rest.find_first_of("?#");
  url.path = std::string(rest.substr(0, q));
  if (url.path.empty()) url.path = "/";
  if (q != std::string_view::npos) {
    std::string_view tail = rest.substr(q);
    size_t hash = tail.find('#');
    url.query = std::string(tail.substr(0, hash));
    if (hash != std::string_view::npos) url.fragment = std::string(tail.substr(hash));
  }
  return url;
}

}  // namespace

Result<std::string> validate_stored_url(std::string_view text) {
  std::string trimmed = trim_unicode(text);
  if (trimmed.empty() || trimmed.size() > 4096 || contains_control_character(trimmed)) return Error{"网址长度无效"};
  auto url = parse_url(trimmed);
  if (!url) return Error{"网址格式无效"};
  if (!url->special || url->host.empty()) return Error{"仅支持 HTTP 或 HTTPS 网址"};
  return url->serialize();
}

std::optional<std::string> default_favicon_url(std::string_view page_url) {
  auto url = parse_url(page_url);
  if (!url || !url->special || url->host.empty()) return std::nullopt;
  url->path = "/favicon.ico";
  url->query.clear();
  url->fragment.clear();
  return url->serialize();
}

}  // namespace wispane
