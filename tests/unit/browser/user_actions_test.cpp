/*
 * Checks the rules that decide whether a content web view may start a download, open a print
 * dialog, show a sign-in dialog or hand a link to the system. Each rule case builds a fresh Page,
 * replays what the user and the page did (presses, loads, waits on the fake clock, sign-in
 * answers), then asks one request a given number of times and compares how many were allowed.
 * Because the Page loads once when it is built, every rule case starts on a page the user opened
 * that has finished loading. External links are checked through the browser fixture, where a
 * refusal must also write one line to standard error.
 */
#include "browser/user_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "browser/navigation.h"
#include "browser_fixture.h"

namespace wispane::testing {
namespace {

using namespace std::chrono_literals;

// A content view with the handlers the factory installs, on a page the user
// opened that has loaded. A case plays what the user and the page did before
// the page asks.
class Page {
 public:
  // The handlers come from content_webview_handlers for browser 1 under the same label as the
  // view; a view built without them is refused everything, as the bare-view case shows.
  Page()
      : m_view(m_app, WebViewSettings{"browser-content-1", "https://a.example/", WebViewKind::ContentPage,
                                      content_webview_handlers(m_app, 1, "browser-content-1")},
               "browser-window-1", {}, {}) {
    // Marks the starting page as one the user opened, which the print case with no steps relies on
    // to get its one dialog.
    load();
  }
  PressRecord& presses() { return m_view.presses(); }
  fake::FakeWebView& view() { return m_view; }
  void press() { m_view.press(); }
  // Time moves only on the fake app clock, so waits take no real time and land exactly on their
  // bound.
  void wait(std::chrono::milliseconds time) { m_app.clock().advance(time); }
  // A main-frame load from its start to its page: the user's when the program
  // asked for it (navigate) or a press is credited to it.
  void load() {
    // The order is start, page shown, end. Cases that call only note_load_started leave a load
    // under way with no new page shown, and the rules treat that differently from a page that was
    // left.
    presses().note_load_started();
    presses().note_page_shown();
    presses().note_load_ended();
  }
  // A load of the page's own: too late for a press to be credited.
  void load_of_page() {
    // One second past kUserActivationWindow puts the load outside the time in which a press or the
    // program's own request is credited to it, so the page counts as one the page sent itself to.
    wait(kUserActivationWindow + 1s);
    load();
  }
  void answer_sign_in(SignInAnswer answer) { presses().note_sign_in_answered(answer); }
  // How many of `times` requests the rules allow.
  unsigned allowed(const UserActionRequest& request, unsigned times = 1) {
    unsigned count = 0;
    // Each request is asked on its own, so a request that spends an allowance lowers the answers
    // after it; the count is the number of true answers.
    for (unsigned i = 0; i < times; ++i) count += m_view.request_user_action(request) ? 1 : 0;
    return count;
  }

 private:
  fake::FakeApp m_app;
  fake::FakeWebView m_view;
};

// `what` labels a failure, `before` replays the history, `asks` is how many requests are made and
// `allowed` how many must pass.
struct Case {
  const char* what;
  std::function<void(Page&)> before;
  unsigned asks;
  unsigned allowed;
};

void expect_cases(const UserActionRequest& request, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new Page per case, so no press or spent allowance carries over from the case before.
    Page page;
    c.before(page);
    EXPECT_EQ(page.allowed(request, c.asks), c.allowed) << c.what;
  }
}

// A download started by the page, as opposed to DownloadSource::UserLoad, a load the user asked
// for that turned into a download.
const UserActionRequest kDownloadOfPage{UserActionKind::Download, DownloadSource::Page};
const UserActionRequest kPrint{UserActionKind::Print};
const UserActionRequest kSignIn{UserActionKind::SignIn};

TEST(UserActionRules, ADownloadOfThePageTakesAPressInThePageShown) {
  // One press allows up to kDownloadsPerPress page downloads: asking kDownloadsPerPress + 3 times
  // yields exactly kDownloadsPerPress.
  expect_cases(kDownloadOfPage, {
      {"no press", [](Page&) {}, 1, 0},
      {"a press", [](Page& p) { p.press(); }, 1, 1},
      {"a press, the download 12 s later", [](Page& p) { p.press(); p.wait(12s); }, 1, 1},
      {"a press an hour ago, its page still shown", [](Page& p) { p.press(); p.wait(1h); }, 1, 1},
      {"one press, a few downloads up to the bound", [](Page& p) { p.press(); }, kDownloadsPerPress + 3,
       kDownloadsPerPress},
      {"a second press, a second round", [](Page& p) {
         // The first press's whole allowance is spent before the second press, so the second press
         // gives a fresh kDownloadsPerPress and no more.
         p.press();
         (void)p.allowed(kDownloadOfPage, kDownloadsPerPress);
         p.press();
       }, kDownloadsPerPress + 1, kDownloadsPerPress},
      {"a press, then the page left by the link it clicked", [](Page& p) { p.press(); p.load(); }, 1, 0},
      {"a press, then the page sent itself elsewhere", [](Page& p) { p.press(); p.load_of_page(); }, 1, 0},
      {"a press, then a load of the page's own that turns into the download (no page left)", [](Page& p) {
         p.press();
         p.wait(12s);
         // A load has started but no new page was shown, so the press still belongs to the page
         // that is shown.
         p.presses().note_load_started();
       }, 1, 1},
      {"a press whose link's load became a download: one of its downloads", [](Page& p) {
         p.press();
         // The user-load download spends one of the press's downloads, leaving kDownloadsPerPress
         // - 1 for the page.
         p.presses().note_load_started();
         (void)p.allowed({UserActionKind::Download, DownloadSource::UserLoad});
       }, kDownloadsPerPress + 3, kDownloadsPerPress - 1},
      {"a press spent on a print dialog and a sign-in", [](Page& p) {
         // Print and sign-in requests do not touch the press's download allowance, so a page
         // download is still allowed.
         p.press();
         (void)p.allowed(kPrint);
         (void)p.allowed(kSignIn);
       }, 1, 1},
  });
}

// With no press, a load the user asked for may become a download every time, three of three.
TEST(UserActionRules, TheLoadTheUserAskedForBecomesADownloadUnlessAPressSpentUpBroughtIt) {
  expect_cases({UserActionKind::Download, DownloadSource::UserLoad}, {
      {"no press", [](Page&) {}, 3, 3},
      {"a press spent up", [](Page& p) {
         p.press();
         (void)p.allowed(kDownloadOfPage, kDownloadsPerPress);
       }, 1, 1},
      {"a link's load a press spent up brought: no more", [](Page& p) {
         p.press();
         (void)p.allowed(kDownloadOfPage, kDownloadsPerPress);
         // This load is credited to the spent press, so the download it turns into is refused.
         p.presses().note_load_started();
       }, 1, 0},
  });
}

// The page the user opened gets one print dialog without a press; a page the page sent itself to
// needs a press, and each press gives one dialog.
TEST(UserActionRules, APrintDialogTakesAPressOrThePageTheUserOpenedOnce) {
  expect_cases(kPrint, {
      {"the page the user opened prints itself: one dialog, none once the user closed it", [](Page&) {}, 3, 1},
      {"a page the page sent itself to, no press", [](Page& p) { p.load_of_page(); }, 1, 0},
      {"a press: one dialog, none after it", [](Page& p) { p.load_of_page(); p.press(); }, 3, 1},
      {"a press, print 12 s later", [](Page& p) { p.load_of_page(); p.press(); p.wait(12s); }, 1, 1},
      {"a press in the page the user opened: still one dialog", [](Page& p) { p.press(); }, 3, 1},
      {"the opened page printed once, then a new press", [](Page& p) {
         (void)p.allowed(kPrint);
         // The opened page's dialog is already used, so this new press gives exactly one more.
         p.press();
       }, 3, 1},
      {"a press, then the page left", [](Page& p) { p.press(); p.load_of_page(); }, 1, 0},
  });
}

TEST(UserActionRules, ASignInDialogIsForTheUsersLoadUntilItEndsOrOnePerPress) {
  // A sign-in dialog is allowed for as long as the user's load is under way, however often it is
  // asked, and once per press afterwards.
  expect_cases(kSignIn, {
      {"a load the user asked for, not started yet", [](Page& p) { (void)p.view().reload(); }, 3, 3},
      {"the user's load under way, its server asks late", [](Page& p) {
         (void)p.view().navigate("https://b.example/");
         // The program asked for this navigation, so its load is the user's and the server may
         // still ask 12 s after it started.
         p.presses().note_load_started();
         p.wait(12s);
       }, 3, 3},
      {"a clicked link's load, its page shown, still loading", [](Page& p) {
         // The press is credited to the link's load, which shows its page but has not ended;
         // sign-in stays allowed even 30 s later.
         p.press();
         p.presses().note_load_started();
         p.presses().note_page_shown();
         p.wait(30s);
       }, 3, 3},
      {"the user's load has finished", [](Page&) {}, 1, 0},
      {"a load of the page's own under way", [](Page& p) {
         // No press comes before this load and the user's load has ended, so it is the page's own
         // and sign-in is refused.
         p.wait(12s);
         p.presses().note_load_started();
       }, 1, 0},
      {"a press in the page", [](Page& p) { p.press(); }, 3, 1},
      {"a press, the request 12 s later", [](Page& p) { p.press(); p.wait(12s); }, 1, 1},
      {"a press, then the page left", [](Page& p) { p.press(); p.load_of_page(); }, 1, 0},
  });
  // Requests with the third field set to true, which these cases treat as a retry after an earlier
  // sign-in answer: one retry after credentials, none after a cancel or once the page is left.
  expect_cases({UserActionKind::SignIn, DownloadSource::Page, true}, {
      {"a retry after the user's password: once", [](Page& p) { p.answer_sign_in(SignInAnswer::Credentials); },
       2, 1},
      {"a retry after the user's cancel", [](Page& p) { p.answer_sign_in(SignInAnswer::Cancelled); }, 1, 0},
      {"a retry after a password given on a page since left", [](Page& p) {
         // The answer was given on the page that is then left, so the retry no longer counts for
         // it.
         p.answer_sign_in(SignInAnswer::Credentials);
         p.load_of_page();
       }, 1, 0},
  });
}

TEST(UserActionRules, AViewWithoutTheHandlerIsRefusedEverything) {
  fake::FakeApp app;
  // Built without content_webview_handlers, so even after a press every kind of request is
  // refused.
  fake::FakeWebView bare(app, WebViewSettings{"bare", "https://a.example/", WebViewKind::ContentPage}, "w", {}, {});
  bare.press();
  for (UserActionKind kind : {UserActionKind::Download, UserActionKind::Print, UserActionKind::SignIn})
    EXPECT_FALSE(bare.request_user_action({kind})) << static_cast<int>(kind);
}

// The press a page needs to hand a link to the system is the short activation
// browsers give a press; a refused link says so on standard error.
class ExternalLinks : public BrowserFixture {};

// The external link request is always cancelled in the view itself; only the shell's list of
// opened links and the error line show whether it was handed on.
TEST_F(ExternalLinks, TakeAPressOfTheLastFewSeconds) {
  open("https://a.example/");
  auto content = content_of(1);
  struct ExternalCase {
    const char* what;
    std::function<void()> before;
    bool opened;
  };
  const ExternalCase cases[] = {
      {"no press", [] {}, false},
      {"a press just now", [&] { content->press(); }, true},
      {"a press as long ago as the window", [&] {
         content->press();
         m_app.clock().advance(kUserActivationWindow);
       }, true},
      {"a press just too long ago", [&] {
         content->press();
         m_app.clock().advance(kUserActivationWindow + 1ms);
       }, false},
      {"a press spent on a link before", [&] {
         // Handing a link to the system spends the press, so a second link is refused.
         content->press();
         (void)content->request_navigation("tel:+49301234");
       }, false},
      {"a press in a page since left", [&] {
         // Unlike downloads, a link keeps its press after a new page is shown.
         content->press();
         content->presses().note_page_shown();
       }, true},
      {"a press that downloaded", [&] {
         // A download does not spend the press for links.
         content->press();
         (void)content->request_user_action(kDownloadOfPage);
       }, true},
  };
  for (const ExternalCase& c : cases) {
    m_app.clock().advance(1h);  // nothing of the case before is recent
    c.before();
    const size_t before = m_shell->opened().size();
    // Cleared per case so only this request's line is compared.
    m_lines.clear();
    EXPECT_EQ(content->request_navigation("mailto:x@example.com"), NavigationDecision::Cancel) << c.what;
    EXPECT_EQ(m_shell->opened().size() - before, c.opened ? 1u : 0u) << c.what;
    EXPECT_EQ(m_lines, c.opened ? std::vector<std::string>{}
                                : std::vector<std::string>{"EXTERNAL_PROTOCOL_ERROR scheme=mailto error=没有用户操作"})
        << c.what;
  }
}

}  // namespace
}  // namespace wispane::testing
