#pragma once

// The links a page's script clicks one right after the other, in one go (a
// "download both" button calling click() on two download links). The engine
// asks about each of their navigations, but its web process has already let
// go of all but the last by the time the answers come back, so of several
// download links only the last would be saved. The view notes what it let
// through; when the last of them turns out to be a download that no load
// preceded, the link clicks let through just before it, which no load
// followed either, were dropped the same way and are downloaded in their own
// right. Main thread only.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/clock.h"

namespace wispane {

class LinkClicks {
 public:
  using Duration = MonotonicClock::Duration;
  // Navigations that the same script started in one go reach the view within
  // moments of each other; older ones belong to something else.
  static constexpr Duration kSameGo = std::chrono::seconds(1);
  // More are never kept: a page gets no more than a handful of downloads per
  // press anyway.
  static constexpr std::size_t kKept = 8;

  explicit LinkClicks(const MonotonicClock& clock) : m_clock(clock) {}

  // The view let a navigation to `uri` through; `link_click` when it came
  // from a link (a click on it, the user's or a script's).
  void note_allowed(std::string uri, bool link_click);
  // A main-frame load started, or the user pressed in the page: whatever was
  // let through before belongs to another go.
  void forget();
  // A download of `uri` started (whether the download rules let it go on or
  // not) in a view showing `page`. When it is the navigation let through
  // last, a link click, answers the link clicks let through within kSameGo
  // before it (the oldest first) that lead to the page's own origin (or to a
  // data: address): a link to another site is one a browser would only have
  // navigated to (it downloads such a link only on that site's own say-so),
  // so fetching it would save that site's pages, with its cookies, on this
  // page's say-so.
  // What was noted is forgotten either way.
  std::vector<std::string> take_dropped_before(const std::string& uri, const std::string& page);

 private:
  struct Allowed {
    std::string uri;
    bool link_click = false;
    Duration at{};
  };
  const MonotonicClock& m_clock;
  std::deque<Allowed> m_allowed;  // since the last load started, the newest last
};

}  // namespace wispane
