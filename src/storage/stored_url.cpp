// The two checks that need the URL parser: the stored form of a page URL and
// the icon address derived from it.
#include "base/text.h"
#include "base/url/url.h"
#include "storage/validate.h"

namespace wispane {
namespace {

bool is_web_url(const Url& url) {
  return (url.scheme() == "http" || url.scheme() == "https") && url.has_host();
}

}  // namespace

Result<std::string> validate_stored_url(std::string_view text) {
  std::string trimmed = trim_unicode(text);
  // One text for all three, so that a tab inside reads as a length problem
  // rather than as a malformed address.
  if (trimmed.empty() || trimmed.size() > 4096 || contains_control_character(trimmed)) return Error{"网址长度无效"};
  std::optional<Url> url = Url::parse(trimmed);
  if (!url) return Error{"网址格式无效"};
  if (!is_web_url(*url)) return Error{"仅支持 HTTP 或 HTTPS 网址"};
  // NOTE: the stored form drops the password, so the history, the bookmarks
  // and their icon addresses never hold one in the clear, whatever reached
  // them (an older file included).
  url->clear_password();
  return url->href();
}

std::optional<std::string> default_favicon_url(std::string_view page_url) {
  std::optional<Url> url = Url::parse(page_url);
  if (!url || !is_web_url(*url)) return std::nullopt;
  url->set_pathname("/favicon.ico");
  url->clear_query();
  url->clear_fragment();
  return url->href();
}

}  // namespace wispane
