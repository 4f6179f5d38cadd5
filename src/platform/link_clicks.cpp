#include "platform/link_clicks.h"

#include <utility>

namespace wispane {

void LinkClicks::note_allowed(std::string uri, bool link_click) {
  m_allowed.push_back(Allowed{std::move(uri), link_click, m_clock.now()});
  if (m_allowed.size() > kKept) m_allowed.pop_front();
}

void LinkClicks::forget() { m_allowed.clear(); }

std::vector<std::string> LinkClicks::take_dropped_before(const std::string& uri) {
  std::deque<Allowed> allowed = std::exchange(m_allowed, {});
  std::vector<std::string> dropped;
  if (allowed.empty() || !allowed.back().link_click || allowed.back().uri != uri) return dropped;
  const Duration last = allowed.back().at;
  allowed.pop_back();
  for (Allowed& earlier : allowed)
    if (earlier.link_click && last - earlier.at <= kSameGo) dropped.push_back(std::move(earlier.uri));
  return dropped;
}

}  // namespace wispane
