#pragma once

// The main frame's loads of one web view, as the engine reports them, turned
// into what the view's handlers hear (PageLoadEvent): one start and one end
// per load, the end with the address the load is for. The address follows the
// load (its start, redirects, its committed document and that document's own
// address changes), never the view's address later. A load that fails, or is
// stopped for another navigation, thus never becomes the window's address or
// a visit, and the handlers still learn that it is over; the error page that
// follows a failure is not reported at all.
//
// It also tells the view's PressRecord of the loads, and knows whose request a
// download is that a main-frame load turned into. Nothing of an engine is in
// here: the backend translates each of the engine's signals into one call, and
// the fake view calls it the same way. Main thread only.

#include <optional>
#include <string>

#include "platform/webview.h"

namespace wispane {

class PressRecord;

// What the view shows at the moment a load ends: its address (none when the
// engine names none) and its page's title.
struct ShownPage {
  std::optional<std::string> url;
  std::string title;
};

class MainFrameLoad {
 public:
  explicit MainFrameLoad(PressRecord& presses);

  // --- the engine's events; `view_url` is the view's address as it names it then ---

  // A navigation was let through: what the next load to start is for. At its
  // start the view names the page before it still, unless the navigation was
  // asked for through the view.
  void navigation_allowed(const std::string& url);
  // A main-frame load started. Answers its start for the handlers; none for
  // the error page of a load before.
  std::optional<PageLoadEvent> started(const std::string& view_url);
  void redirected(const std::string& view_url);
  // The load committed a document. Answers the address of a load that failed
  // without the engine saying so (a port kept from the web commits an empty
  // document in its place), whose error page the view is to show.
  std::optional<std::string> committed(const std::string& view_url);
  // The load failed; `became_download` when the engine took its response for
  // a download. False when it was the error page that failed: leave it.
  bool failed(bool became_download);
  // The committed document changed its own address (history.pushState or a
  // fragment) before its load finished.
  void address_changed(const std::string& view_url);
  // The load is over. Answers its end for the handlers; none when no load
  // was reported as started.
  std::optional<PageLoadEvent> finished(const ShownPage& now);
  // The view's web process ended: the load on its way ends without its page.
  std::optional<PageLoadEvent> process_ended(const ShownPage& now);
  // The engine offers the main frame's response as a download.
  void offered_as_download(const std::string& request_url, const std::string& response_url);

  // --- what the view itself asks of the engine ---

  // The view loads its own error page for the failed `address` next.
  void error_page_asked(const std::string& address);
  // Before every navigation the framework itself asks the engine for, with
  // the address it goes to (empty for a reload).
  void supersede(const std::string& target);
  // The view was made anew in its place: no load of the old one goes on.
  void reset();

  // Whose request a download of `source` is: the user's main-frame load that
  // the view just offered as a download, or the page's. Answered once.
  DownloadSource take_download_source(const std::string& source);

 private:
  struct Load {
    bool active = false;
    std::string started_url;  // the address its start was reported with
    std::string url;
    bool follows_document = false;  // committed a document of its own
    bool failed = false;
    bool became_download = false;  // the engine took the response for a download
    bool error_page = false;  // the page that shows why the load before failed
    // A navigation of ours to another document was asked for while this load
    // ran: from then on the view's address is that request's, not this load's.
    bool superseded = false;
    LoadCause cause = LoadCause::User;
  };
  PageLoadEvent end_of(const Load& load, const ShownPage& now) const;

  PressRecord& m_presses;
  Load m_load;
  std::string m_allowed_navigation;
  std::string m_error_page_for;  // the failed address whose error page loads next
  // The main-frame response the view last offered as a download, with the
  // cause of its load, until the download of it starts.
  struct OfferedDownload {
    std::string request_url;
    std::string response_url;
    LoadCause cause = LoadCause::Page;
  };
  std::optional<OfferedDownload> m_offered_download;
};

}  // namespace wispane
