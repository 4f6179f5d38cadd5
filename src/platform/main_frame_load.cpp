#include "platform/main_frame_load.h"

#include <string_view>
#include <utility>

#include "platform/press_record.h"

namespace wispane {

namespace {

// The engine's stand-in documents. A main frame that commits one of them (a
// load to a blocked port commits an empty document) shows no page of the load's
// own address.
bool is_about_address(std::string_view uri) { return uri.empty() || uri.rfind("about:", 0) == 0; }

bool is_web_address(std::string_view uri) { return uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0; }

}  // namespace

MainFrameLoad::MainFrameLoad(PressRecord& presses) : m_presses(presses) {}

void MainFrameLoad::navigation_allowed(const std::string& url) {
  // NOTE: the engine does not tell a frame's navigation from the page's. The
  // page's own comes just before its load starts, so a frame's is taken for it
  // only when it is let through in between; the load then starts under that
  // address, ends under its own, and is taken as redirected.
  if (!is_about_address(url)) m_allowed_navigation = url;
}

std::optional<PageLoadEvent> MainFrameLoad::started(const std::string& view_url) {
  const bool error_page = !m_error_page_for.empty() && view_url == m_error_page_for;
  m_error_page_for.clear();
  const std::string url = std::exchange(m_allowed_navigation, {});
  m_load = Load{};
  m_load.active = true;
  m_load.error_page = error_page;
  m_load.started_url = m_load.url = url.empty() ? view_url : url;
  if (error_page) return std::nullopt;
  m_load.cause = m_presses.note_load_started();
  return PageLoadEvent{PageLoadKind::Started, m_load.started_url, {}, m_load.cause};
}

// The view's address is the pending request's as soon as one is asked for
// (an address, reload, back, forward), before this load has ended: a load
// that is superseded so keeps the address it had.
void MainFrameLoad::redirected(const std::string& view_url) {
  if (m_load.active && !m_load.error_page && !m_load.superseded) m_load.url = view_url;
}

std::optional<std::string> MainFrameLoad::committed(const std::string& view_url) {
  // Whatever it is, a new document leaves the page the user pressed in.
  m_presses.note_page_shown();
  const bool ours = m_load.active && !m_load.error_page && !m_load.superseded;
  // The engine refuses an address on a port kept from the web (1, 25, ...)
  // without a failure: it commits an empty document in its place. The load
  // failed; the view says so under the address asked for.
  if (ours && view_url == "about:blank" && is_web_address(m_load.url)) {
    m_load.failed = true;
    return m_load.url;
  }
  if (ours && !is_about_address(view_url)) {
    m_load.url = view_url;
    m_load.follows_document = true;
  }
  return std::nullopt;
}

bool MainFrameLoad::failed(bool became_download) {
  if (m_load.error_page) return false;
  m_load.failed = true;
  m_load.became_download = became_download;
  return true;
}

void MainFrameLoad::address_changed(const std::string& view_url) {
  if (!m_load.active || !m_load.follows_document || m_load.failed || m_load.error_page || m_load.superseded) return;
  if (!is_about_address(view_url)) m_load.url = view_url;
}

std::optional<PageLoadEvent> MainFrameLoad::finished(const ShownPage& now) {
  // What the program asked for has loaded; what the page asks for after it is the page's own.
  if (m_load.active && !m_load.error_page) m_presses.note_load_ended();
  const Load finished = std::exchange(m_load, Load{});
  if (!finished.active || finished.error_page) return std::nullopt;
  return end_of(finished, now);
}

std::optional<PageLoadEvent> MainFrameLoad::process_ended(const ShownPage& now) {
  Load ended = std::exchange(m_load, Load{});
  if (!ended.active || ended.error_page) return std::nullopt;
  ended.failed = true;
  return end_of(ended, now);
}

PageLoadEvent MainFrameLoad::end_of(const Load& load, const ShownPage& now) const {
  // A superseded load that still came to its end shows its page only when the
  // request after it did not take the view elsewhere (the engine refused it).
  const bool shown = !load.failed && (!load.superseded || (now.url && load.url == *now.url));
  PageLoadEvent event{shown ? PageLoadKind::Finished : PageLoadKind::Failed, shown ? load.url : load.started_url, {},
                      load.cause};
  // A download leaves the page before it on screen; the view names that page
  // again once the load is over, or no page when it had shown nothing yet.
  if (!shown && load.became_download && !load.superseded) {
    const bool had_page = now.url && !is_about_address(*now.url);
    event.kept = had_page ? KeptPage{*now.url, now.title} : KeptPage{};
  }
  return event;
}

void MainFrameLoad::offered_as_download(const std::string& request_url, const std::string& response_url) {
  // The download that starts from this is the load's own: the user's when the
  // user asked for the load.
  m_offered_download = OfferedDownload{request_url, response_url, m_load.active ? m_load.cause : LoadCause::Page};
}

void MainFrameLoad::error_page_asked(const std::string& address) { m_error_page_for = address; }

void MainFrameLoad::supersede(const std::string& target) {
  // Another place in the document this load is loading (only the fragment
  // differs) is reached within that document: the engine goes on with the load,
  // which then ends on the new address.
  const auto document = [](std::string_view address) { return address.substr(0, address.find('#')); };
  if (m_load.follows_document && target.find('#') != std::string::npos && document(target) == document(m_load.url))
    return;
  m_load.superseded = true;
}

void MainFrameLoad::reset() {
  m_load = Load{};
  m_allowed_navigation.clear();
  m_error_page_for.clear();
}

DownloadSource MainFrameLoad::take_download_source(const std::string& source) {
  if (!m_offered_download || (source != m_offered_download->request_url && source != m_offered_download->response_url))
    return DownloadSource::Page;
  const LoadCause cause = std::exchange(m_offered_download, std::nullopt)->cause;
  return cause == LoadCause::User ? DownloadSource::UserLoad : DownloadSource::Page;
}

}  // namespace wispane
