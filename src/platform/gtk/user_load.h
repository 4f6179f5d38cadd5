#pragma once

// A load the user asks for through the program (an address, reload, back,
// forward) in a content view, against a page whose script holds on to its
// web process.
//
// The engine hands such a request to the page's web process, which takes it
// only between two runs of the page's script. A page waiting in one of its
// script dialogs (alert, confirm, prompt), or asking for one after another,
// would so keep the user's load from ever starting. The request is therefore
// made once the page's open dialog has been answered, and kept until the
// page's process has taken it. A dialog the page asks for meanwhile shows that
// its script runs on without letting go: that dialog is answered unseen, the
// page's web process is ended and the request made again, to a fresh process.
// A page that lets go after its dialog (the usual single alert) leaves as any
// page does, its unload handlers run.
//
// A page whose script runs without end (a busy loop) asks for no dialog and
// never takes the request either: when its process has not answered within
// kUnansweredMs of the request, it is ended the same way and the request made
// to a fresh process. The question before leaving, while it waits for the
// user, is no such silence.

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/gtk/glib_util.h"
#include "platform/gtk/webkit_ref.h"

namespace wispane::gtk {

// The answer when the engine did not take a load the user asked for.
inline constexpr const char* kLoadNotStartedText = "网页未能开始加载";
// How long the page's process may take to take a load the user asked for.
inline constexpr guint kUnansweredMs = 2000;

class UserLoad final : public std::enable_shared_from_this<UserLoad> {
 public:
  enum class Kind { Address, Reload, Back, Forward };

  explicit UserLoad(WebKitWebView* view) : m_view(view) {}
  ~UserLoad();
  UserLoad(const UserLoad&) = delete;
  UserLoad& operator=(const UserLoad&) = delete;

  // Main thread. Answers the page's open dialog, asks the engine for the load
  // (`address` for Kind::Address) and answers kLoadNotStartedText when the
  // engine then names no load in progress.
  Status ask(Kind kind, const std::string& address = {});
  // The view's "script-dialog" handler, connected before any other: answers
  // TRUE (handled, unseen) for a dialog that holds back the user's request,
  // FALSE to let the other handlers and the engine have it.
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  // A main-frame load started: the page's process has taken the request.
  void load_started();
  // The page's process ended: the engine would keep the dead page's dialog
  // drawn over the page that loads in its place, and a click meant for the
  // new page would answer it.
  void process_ended() { dismiss_open_dialog(); }
  // The view is going: nothing more is done with it.
  void forget();

 private:
  struct Request {
    Kind kind = Kind::Address;
    std::string address;
    GRef<WebKitBackForwardListItem> item;  // where Back and Forward go
    bool page_ended = false;  // the page's process was ended for it
    bool asking_user = false;  // the page's question before leaving is up
  };

  void dismiss_open_dialog();
  void issue(const Request& request, bool again);
  // Asks the page's process for an empty script in a world of its own, which
  // it runs only once it has taken the requests before it.
  void probe();
  static void on_probed(GObject* view, GAsyncResult* result, gpointer data);
  static gboolean on_end_page(gpointer self);
  static gboolean on_unanswered(gpointer self);
  // Ends the page's process and makes the waiting request to a fresh one.
  void end_page_and_ask_again();

  WebKitWebView* m_view;  // borrowed; null once forgotten
  GRef<WebKitScriptDialog> m_dialog;  // the page's last dialog shown, maybe answered since
  std::optional<Request> m_waiting;  // asked for, not yet taken by the page's process
  unsigned m_generation = 0;  // of the probe that counts
  guint m_end_source = 0;
  guint m_unanswered_source = 0;
};

}  // namespace wispane::gtk
