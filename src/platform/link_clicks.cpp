#include "platform/link_clicks.h"

#include <optional>
#include <string_view>
#include <utility>

#include "base/url/url.h"

namespace wispane {

namespace {

// The origin of a web address as scheme, host and port; a blob: address has
// the origin of the page that made it. None for any other (its origin is
// opaque: equal to no other).
std::optional<std::string> web_origin(std::string_view address) {
  auto url = Url::parse(address);
  if (url && url->scheme() == "blob") url = Url::parse(url->pathname());
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
  return std::string(url->scheme()) + "://" + std::string(url->host());
}

// Whether fetching `link` anew reaches no site but the page's own: a link on
// its origin, or a data: address, which holds its content itself.
bool fetched_from_page_site(const std::string& link, const std::optional<std::string>& page_origin) {
  const auto url = Url::parse(link);
  if (url && url->scheme() == "data") return true;
  return page_origin && web_origin(link) == page_origin;
}

}  // namespace

void LinkClicks::note_allowed(std::string uri, bool link_click) {
  m_allowed.push_back(Allowed{std::move(uri), link_click, m_clock.now()});
  if (m_allowed.size() > kKept) m_allowed.pop_front();
}

void LinkClicks::forget() { m_allowed.clear(); }

std::vector<std::string> LinkClicks::take_dropped_before(const std::string& uri, const std::string& page) {
  std::deque<Allowed> allowed = std::exchange(m_allowed, {});
  std::vector<std::string> dropped;
  if (allowed.empty() || !allowed.back().link_click || allowed.back().uri != uri) return dropped;
  const Duration last = allowed.back().at;
  allowed.pop_back();
  const std::optional<std::string> origin = web_origin(page);
  for (Allowed& earlier : allowed)
    if (earlier.link_click && last - earlier.at <= kSameGo && fetched_from_page_site(earlier.uri, origin))
      dropped.push_back(std::move(earlier.uri));
  return dropped;
}

}  // namespace wispane
