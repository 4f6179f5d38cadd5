#include "platform/main_frame_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/press_record.h"

namespace wispane {
namespace {

// One of the engine's events as the backend hands it on, or one of the view's
// own asks. `a` is the view's address at the event (Started, Redirected,
// Committed, AddressChanged, Finished, ProcessEnded) or the address asked for.
enum class Op {
  Asked,         // the program asks for a load of `a` (navigate)
  Allowed,       // a navigation to `a` is let through
  Started,
  Redirected,
  Committed,     // an error page the bookkeeping asks for is asked for as the view does
  FailedError,   // a network error for `a`: the view shows its error page
  FailedQuiet,   // cancelled for another navigation: no error page
  FailedDownload,
  AddressChanged,
  Finished,      // `b`: the title shown then
  ProcessEnded,
  Offered,       // the response for `a` (redirected to `b`) is offered as a download
};

struct Step {
  Op op;
  std::string a;
  std::string b = {};
};

const char* kind_text(PageLoadKind kind) {
  switch (kind) {
    case PageLoadKind::Started: return "started";
    case PageLoadKind::Finished: return "finished";
    case PageLoadKind::Failed: return "failed";
  }
  return "?";
}

// Plays `steps` as the backend does and answers what the handlers hear, one line each.
std::vector<std::string> play(MainFrameLoad& loads, PressRecord& presses, const std::vector<Step>& steps) {
  std::vector<std::string> heard;
  const auto hear = [&heard](const std::optional<PageLoadEvent>& event) {
    if (!event) return;
    std::string line = std::string(kind_text(event->kind)) + " " + event->url;
    if (event->cause == LoadCause::Page) line += " (page's)";
    if (event->kept) line += " kept [" + event->kept->url + "|" + event->kept->title + "]";
    heard.push_back(line);
  };
  const auto now = [](const Step& s) {
    ShownPage page;
    if (!s.a.empty()) page.url = s.a;
    page.title = s.b;
    return page;
  };
  for (const Step& s : steps) {
    switch (s.op) {
      case Op::Asked:
        loads.supersede(s.a);
        presses.note_load_asked();
        break;
      case Op::Allowed: loads.navigation_allowed(s.a); break;
      case Op::Started: hear(loads.started(s.a)); break;
      case Op::Redirected: loads.redirected(s.a); break;
      case Op::Committed:
        if (auto refused = loads.committed(s.a)) {
          heard.push_back("error page " + *refused);
          loads.error_page_asked(*refused);
        }
        break;
      case Op::FailedError:
        if (loads.failed(false)) loads.error_page_asked(s.a);
        break;
      case Op::FailedQuiet: loads.failed(false); break;
      case Op::FailedDownload: loads.failed(true); break;
      case Op::AddressChanged: loads.address_changed(s.a); break;
      case Op::Finished: hear(loads.finished(now(s))); break;
      case Op::ProcessEnded: hear(loads.process_ended(now(s))); break;
      case Op::Offered: loads.offered_as_download(s.a, s.b.empty() ? s.a : s.b); break;
    }
  }
  return heard;
}

// The sequences the engine reports for each kind of main-frame load, and what
// the handlers hear of them.
TEST(MainFrameLoad, ReportsOneStartAndOneEndPerLoadWithTheAddressItIsFor) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> heard;
  };
  const std::string a = "http://127.0.0.1:8000/a";
  const std::string b = "http://127.0.0.1:8000/b";
  const std::string c = "http://127.0.0.1:8000/c";
  const Case cases[] = {
      {"an address given",
       {{Op::Asked, a}, {Op::Allowed, a}, {Op::Started, a}, {Op::Committed, a}, {Op::Finished, a}},
       {"started " + a, "finished " + a}},
      {"a link the page sends through a redirect: the start names the link, the end where it went",
       {{Op::Allowed, a}, {Op::Started, "http://127.0.0.1:8000/page"}, {Op::Redirected, b}, {Op::Committed, b},
        {Op::Finished, b}},
       {"started " + a + " (page's)", "finished " + b + " (page's)"}},
      {"another place in the document asked for while it loads: the load ends there",
       {{Op::Asked, a}, {Op::Allowed, a}, {Op::Started, a}, {Op::Committed, a}, {Op::Asked, a + "#x"},
        {Op::AddressChanged, a + "#x"}, {Op::Finished, a + "#x"}},
       {"started " + a, "finished " + a + "#x"}},
      {"a pushState before the end", {{Op::Asked, a}, {Op::Started, a}, {Op::Committed, a},
        {Op::AddressChanged, b}, {Op::Finished, b}},
       {"started " + a, "finished " + b}},
      {"superseded by another address: it fails under its start, the next is reported on its own",
       {{Op::Asked, a}, {Op::Started, a}, {Op::Committed, a}, {Op::Asked, c}, {Op::AddressChanged, c},
        {Op::FailedQuiet, a}, {Op::Finished, c}, {Op::Allowed, c}, {Op::Started, c}, {Op::Committed, c},
        {Op::Finished, c}},
       {"started " + a, "failed " + a, "started " + c, "finished " + c}},
      {"superseded by a request the engine refused: its page stays and counts",
       {{Op::Asked, a}, {Op::Started, a}, {Op::Redirected, b}, {Op::Asked, c}, {Op::Committed, b},
        {Op::Finished, b}},
       {"started " + a, "finished " + b}},
      {"a port kept from the web: an empty document, then the error page, which is not reported",
       {{Op::Asked, "http://127.0.0.1:1/"}, {Op::Allowed, "http://127.0.0.1:1/"}, {Op::Started, "http://127.0.0.1:1/"},
        {Op::Committed, "about:blank"}, {Op::Finished, "about:blank"}, {Op::Started, "http://127.0.0.1:1/"},
        {Op::Committed, "http://127.0.0.1:1/"}, {Op::Finished, "http://127.0.0.1:1/"}},
       {"started http://127.0.0.1:1/", "error page http://127.0.0.1:1/", "failed http://127.0.0.1:1/"}},
      {"a network error: the error page under the address, unreported, even when it fails itself",
       {{Op::Asked, a}, {Op::Started, a}, {Op::FailedError, a}, {Op::Finished, a}, {Op::Started, a},
        {Op::FailedError, a}, {Op::Finished, a}, {Op::Asked, b}, {Op::Started, b}, {Op::Committed, b},
        {Op::Finished, b}},
       {"started " + a, "failed " + a, "started " + b, "finished " + b}},
      {"a download: the page before stays and is named",
       {{Op::Asked, a}, {Op::Started, a}, {Op::Committed, a}, {Op::Finished, a, "A"}, {Op::Asked, b},
        {Op::Started, b}, {Op::Offered, b}, {Op::FailedDownload, b}, {Op::Finished, a, "A"}},
       {"started " + a, "finished " + a, "started " + b, "failed " + b + " kept [" + a + "|A]"}},
      {"a download as the first load: no page is named",
       {{Op::Asked, b}, {Op::Started, b}, {Op::Offered, b}, {Op::FailedDownload, b}, {Op::Finished, ""}},
       {"started " + b, "failed " + b + " kept [|]"}},
      {"the process ends during a load: it fails, and nothing of it comes after",
       {{Op::Asked, a}, {Op::Started, a}, {Op::ProcessEnded, a}, {Op::Finished, a}},
       {"started " + a, "failed " + a}},
      {"the process ends with no load on its way", {{Op::ProcessEnded, a}}, {}},
      {"a frame's own about: address is no address for the next load",
       {{Op::Allowed, "about:srcdoc"}, {Op::Started, a}, {Op::Committed, a}, {Op::Finished, a}},
       {"started " + a + " (page's)", "finished " + a + " (page's)"}},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    PressRecord presses(clock);
    MainFrameLoad loads(presses);
    EXPECT_EQ(play(loads, presses, c.steps), c.heard) << c.what;
  }
}

// A download the engine starts from a main-frame load is that load's request:
// the user's when the user asked for the load, and only once.
TEST(MainFrameLoad, TellsWhoseRequestADownloadIs) {
  const std::string file = "http://127.0.0.1:8000/file.zip";
  const std::string moved = "http://127.0.0.1:8000/moved.zip";
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string source;
    std::vector<DownloadSource> takes;
  };
  const Case cases[] = {
      {"the user's load", {{Op::Asked, file}, {Op::Started, file}, {Op::Offered, file}}, file,
       {DownloadSource::UserLoad, DownloadSource::Page}},
      {"the user's load, named by its redirected response",
       {{Op::Asked, file}, {Op::Started, file}, {Op::Redirected, moved}, {Op::Offered, file, moved}}, moved,
       {DownloadSource::UserLoad}},
      {"the page's own load", {{Op::Started, file}, {Op::Offered, file}}, file, {DownloadSource::Page}},
      {"another address than the one offered", {{Op::Asked, file}, {Op::Started, file}, {Op::Offered, file}}, moved,
       {DownloadSource::Page}},
      {"offered with no load on its way", {{Op::Asked, file}, {Op::Offered, file}}, file, {DownloadSource::Page}},
      {"nothing offered", {{Op::Asked, file}, {Op::Started, file}}, file, {DownloadSource::Page}},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    PressRecord presses(clock);
    MainFrameLoad loads(presses);
    play(loads, presses, c.steps);
    std::vector<DownloadSource> took;
    for (size_t i = 0; i < c.takes.size(); ++i) took.push_back(loads.take_download_source(c.source));
    EXPECT_EQ(took, c.takes) << c.what;
  }
}

// What the bookkeeping tells the view's PressRecord: the user's load pending
// until it ends, and the page it shows as the user's.
TEST(MainFrameLoad, KeepsThePressRecordInStepWithTheLoads) {
  ManualClock clock;
  PressRecord presses(clock);
  MainFrameLoad loads(presses);
  const std::string a = "http://127.0.0.1:8000/a";
  play(loads, presses, {{Op::Asked, a}, {Op::Started, a}});
  EXPECT_TRUE(presses.user_load_pending());
  play(loads, presses, {{Op::Committed, a}});
  EXPECT_TRUE(presses.page_from_user_load());
  play(loads, presses, {{Op::Finished, a}});
  EXPECT_FALSE(presses.user_load_pending());
}

}  // namespace
}  // namespace wispane
