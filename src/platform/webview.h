#pragma once

// A web view inside a window. Handles are shared; every operation may be called
// from any thread (off the main thread it is handed to the main thread and waits
// for the answer). Once closed, every operation answers "WebView 已关闭".
// Handlers are called on the main thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/geometry.h"

namespace wispane {

class WebView;
class PressRecord;

// What every operation of a closed web view answers, and what a command whose
// calling web view is gone reads as its address.
inline constexpr std::string_view kWebViewClosedText = "WebView 已关闭";

// What a web view shows decides its web process: the program's own pages share
// one process, each content page gets its own.
enum class WebViewKind {
  LocalPage,    // a page of the local origin (launcher, settings, toolbar, borders)
  ContentPage,  // a remote site browsed by the user
};

// How long after a press of the user's in a page a load that starts counts as
// the user's (LoadCause), and the page may hand a link to another program, as
// browsers hold a page's activation by the user for a few seconds. What the
// page may do for as long as it is shown after a press (a download, the print
// dialog, a sign-in dialog) is not timed: see browser/user_actions.
inline constexpr std::chrono::seconds kUserActivationWindow{10};

// Every main-frame load that is reported as started is reported once more when
// it ends: Finished when its page came, with the address it ended on (after
// redirects and the document's own address changes); Failed when it ended
// without it (an error, or stopped for a navigation asked for meanwhile), with
// the address its start was reported with.
enum class PageLoadKind { Started, Finished, Failed };

// A Failed load that left the view on the page it showed before (the address
// turned out to be a download) names that page, so the window can settle back
// on it instead of waiting for a load that will never come. An empty url: the
// view had shown no page yet and still shows none.
struct KeptPage {
  std::string url;
  std::string title;
};

// Who a main-frame load is for. User: the user asked for it through the
// program (an address, a bookmark, reload, back, forward, a window restored),
// or it is the first load to start after a press of theirs in the page within
// kUserActivationWindow (a link, a form). Page: the page's own, with no such
// press (a script's redirect or reload, a timer, a pop-up it sends into the
// view). A press counts for one load only, so that a page looping on its own
// does not pass every step off as the user's; it is its own count, apart from
// the uses of PressRecord, so that the load a download link starts does not
// use up the press the download needs.
enum class LoadCause { User, Page };

struct PageLoadEvent {
  PageLoadKind kind = PageLoadKind::Started;
  std::string url;  // the page's address as the engine reports it
  std::optional<KeptPage> kept;
  LoadCause cause = LoadCause::User;  // the same on a load's start and its end
};

// Why a view's web process ended. TerminatedByProgram: the program ended it on
// purpose (a page's dialog held back a load of the user's, which is issued
// once the process is gone); nothing is to be recovered then.
enum class WebProcessEnd { Crashed, Memory, TerminatedByProgram };

// Answer of a navigation handler.
enum class NavigationDecision { Allow, Cancel };

// What a page asks for that only the user may start; the backend asks the
// view's on_user_action before it does it.
enum class UserActionKind {
  Download,  // the engine is about to save something of the page's
  Print,     // the page called print(): the print dialog
  SignIn,    // a server asks for a password: the engine's sign-in dialog
};

// Whose request a download is.
enum class DownloadSource {
  UserLoad,  // the main-frame load the user asked for (LoadCause::User) turned out to be a download
  Page,      // anything else: a download link, a script's, a main-frame load of the page's own
};

struct UserActionRequest {
  UserActionKind kind = UserActionKind::Download;
  DownloadSource download = DownloadSource::Page;  // Download only
  bool sign_in_retry = false;  // SignIn only: the server refused the credentials given
};

struct WebViewHandlers {
  // Every top-level navigation of the view, before it starts. None: allow.
  std::function<NavigationDecision(WebView&, const std::string& url)> on_navigation;
  // A request of the page to open a new window (a pop-up or a link with a
  // target). The framework always refuses the window itself; the handler only
  // learns the target address.
  std::function<void(WebView&, const std::string& url)> on_new_window;
  std::function<void(WebView&, const PageLoadEvent&)> on_page_load;
  std::function<void(WebView&, const std::string& title)> on_title_changed;
  // Whether the page may have what it asks for (main thread). None: refused.
  std::function<bool(WebView&, const UserActionRequest&)> on_user_action;
  // The view's web process ended and its page is gone; the view stays, blank
  // or on its last frame, until it is loaded again. A load that was on its way
  // has been reported Failed before, and the page's title stays what it was.
  // Only content views are told: the framework loads the program's own pages
  // again by itself.
  std::function<void(WebView&, WebProcessEnd)> on_process_ended;
};

struct WebViewSettings {
  std::string label;
  // An address without a scheme ("index.html?view=browser&browserId=3") is
  // resolved against the local origin (platform/local_origin.h).
  std::string url;
  WebViewKind kind = WebViewKind::LocalPage;
  WebViewHandlers handlers;
  // Nothing of the view is drawn, so what lies below it shows as if it were not
  // there; it still shows its page's cursor and takes the pointer.
  bool invisible = false;
  // The view will show through (WebView::set_see_through). Where that takes
  // the engine's compositing, such a view composites from its creation: the
  // engine draws a view black until its first composited frame, which came
  // only after the view had reached down over the page.
  bool shows_through = false;
};

class WebView {
 public:
  virtual ~WebView() = default;

  virtual const std::string& label() const = 0;
  virtual const std::string& window_label() const = 0;
  virtual WebViewKind kind() const = 0;

  // The address of the page shown now.
  virtual Result<std::string> url() = 0;
  virtual Status navigate(const std::string& url) = 0;
  virtual Status reload() = 0;
  // Runs a script in the page's main frame; the result is not awaited.
  virtual Status eval(const std::string& script) = 0;

  virtual Status set_zoom(double factor) = 0;
  virtual Result<double> zoom() = 0;

  // Logical pixels inside the parent window.
  virtual Status set_position(LogicalPosition position) = 0;
  virtual Status set_size(LogicalSize size) = 0;
  virtual Result<LogicalPosition> position() = 0;
  virtual Result<LogicalSize> size() = 0;

  // Removes the view from its window; later calls answer "WebView 已关闭".
  virtual Status close() = 0;

  // Makes the view's own background fully transparent, so a translucent page
  // shows what lies below it. On GTK a transparent background takes the
  // engine's compositing: a content view drawn without it paints its window's
  // background colour instead, which is all that lies below it (the lowest
  // child of an opaque window), so it looks the same; a local page shows black.
  virtual Status set_background_transparent() = 0;

  // Draws the whole view at `opacity` (0 to 1) over what lies below it, where
  // the backend does that better than the page can. Answers the opacity the
  // page itself is still to be given: 1 when the view draws it all, `opacity`
  // when it leaves it to the page. On GTK a content view drawn without the
  // engine's compositing draws it: the engine then neither applies a page's
  // opacity to its own background nor can show through a transparent view.
  virtual Result<double> set_view_opacity(double opacity) = 0;

  // While on, the views below show through wherever this local page paints
  // nothing; while off, the engine's own background fills those places. On
  // GTK showing through takes the engine's compositing, which costs the view's
  // web process memory: a view made with `shows_through` composites from the
  // start, any other starts when it first shows through (its first frames
  // then are black), and either keeps it (the engine does not survive a page
  // leaving it); turning it off takes effect a little later, so that quick
  // changes back and forth do not repaint the view each time.
  virtual Status set_see_through(bool on) = 0;

  // What the user did in this view, as the rules of browser/user_actions read
  // and spend it (main thread).
  virtual PressRecord& presses() = 0;

  virtual Result<bool> can_go_back() = 0;
  virtual Result<bool> can_go_forward() = 0;
  virtual Status go_back() = 0;
  virtual Status go_forward() = 0;

  // Clears every kind of website data (cookies, storage, caches, ...) of the
  // network session this view belongs to: the whole profile, not one site.
  // `on_done` runs once on the main thread with the outcome; when this call
  // fails it is not called.
  virtual Status clear_all_browsing_data(std::function<void(Status)> on_done) = 0;
};

}  // namespace wispane
