#include "browser/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "browser/history_recording.h"
#include "browser_fixture.h"
#include "storage/codec.h"

namespace wispane::testing {
namespace {

using namespace std::chrono_literals;

TEST(UrlSchemes, AreClassifiedExactly) {
  const std::pair<const char*, UrlSchemeClass> cases[] = {
      {"http://a.example/", UrlSchemeClass::Web},       {"HTTPS://a.example/", UrlSchemeClass::Web},
      {"mailto:someone@example.com", UrlSchemeClass::External}, {"tel:+49301234", UrlSchemeClass::External},
      {"SMS:+49301234", UrlSchemeClass::External},      {"ftp://a.example/", UrlSchemeClass::Other},
      {"file:///tmp/x", UrlSchemeClass::Other},         {"about:blank", UrlSchemeClass::Other},
      {"data:text/html,hi", UrlSchemeClass::Other},     {"javascript:alert(1)", UrlSchemeClass::Other},
      {"wispane://localhost/index.html", UrlSchemeClass::Other}, {"httpx://a.example/", UrlSchemeClass::Other},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(classify_url_scheme(*Url::parse(text)), expected) << text;
}

TEST(NavigationStateScript, CarriesTheDetailAndTheEvent) {
  EXPECT_EQ(navigation_state_script(3, NavigationState::Timeout, "https://a.example/?q=\"x\"", "标题\n"),
            R"js((() => {const detail={"browserId":3,"state":"timeout","url":"https://a.example/?q=\"x\"",)js"
            R"js("title":"标题\n","bestEffort":true};document.body.dataset.browserLoadState=detail.state;)js"
            R"js(document.body.dataset.browserUrl=detail.url;document.body.dataset.browserTitle=detail.title;)js"
            R"js(window.dispatchEvent(new CustomEvent('wispane:navigation-state',{detail}));})())js");
  EXPECT_NE(navigation_state_script(3, NavigationState::Title, "u", "t").find(R"("state":"title")"),
            std::string::npos);
  EXPECT_NE(navigation_state_script(3, NavigationState::Title, "u", "t").find(R"("bestEffort":false)"),
            std::string::npos);
}

class Navigation : public BrowserFixture {
 protected:
  void SetUp() override {
    open("https://a.example/");
    m_content = content_of(1);
    m_toolbar = toolbar_of(1);
  }
  // The content web view moves to `url` and the engine reports the start.
  void start(const std::string& url, LoadCause cause = LoadCause::User) {
    m_content->set_current_url(url);
    m_content->emit_page_load(PageLoadEvent{PageLoadKind::Started, url, {}, cause});
  }
  void finish(const std::string& url, LoadCause cause = LoadCause::User) {
    m_content->emit_page_load(PageLoadEvent{PageLoadKind::Finished, url, {}, cause});
  }
  // The load of `url` turned out to be a download; the view still shows `shown`.
  void end_in_download(const std::string& url, const std::string& shown, const std::string& title) {
    m_content->emit_page_load(PageLoadEvent{PageLoadKind::Failed, url, KeptPage{shown, title}});
  }
  std::vector<std::string> toolbar_states() { return navigation_states_told(*m_toolbar); }
  // Closes window `id - 1` and opens window `id` in its place, for the next
  // case of a table.
  void replace_window(std::uint64_t id) {
    ASSERT_TRUE(close_browser_window(m_app, id - 1));
    open("https://a.example/");
    m_content = content_of(id);
  }
  // The history as the file holds it, when it was written since the last
  // look; the file is taken away, so that the next look sees later writes only.
  std::optional<std::vector<HistoryEntry>> take_written_history() {
    m_runtime->run_due();
    auto bytes = read_file(m_data->path);
    if (!bytes) return std::nullopt;
    fs::remove(m_data->path);
    return decode_app_data(*bytes).value().history;
  }
  // The history once the queued writes have run.
  std::vector<HistoryEntry> history() {
    m_runtime->run_due();
    return app_data().history;
  }

  std::shared_ptr<fake::FakeWebView> m_content;
  std::shared_ptr<fake::FakeWebView> m_toolbar;
};

TEST_F(Navigation, KeepsWebPagesAndHandsExternalLinksToTheSystem) {
  EXPECT_EQ(m_content->request_navigation("https://b.example/"), NavigationDecision::Allow);
  EXPECT_EQ(m_content->request_navigation("http://b.example/"), NavigationDecision::Allow);
  for (const char* other : {"ftp://b.example/", "file:///etc/passwd", "about:blank", "data:text/html,x", "::"})
    EXPECT_EQ(m_content->request_navigation(other), NavigationDecision::Cancel) << other;
  EXPECT_TRUE(m_shell->opened().empty());
  m_content->press();
  EXPECT_EQ(m_content->request_navigation("tel:+49301234"), NavigationDecision::Cancel);
  EXPECT_EQ(m_shell->opened(), std::vector<std::string>{"tel:+49301234"});

  m_shell->fail_with("没有处理程序 (os error 2)");
  m_content->press();
  EXPECT_EQ(m_content->request_navigation("mailto:x@example.com"), NavigationDecision::Cancel);
  EXPECT_EQ(m_lines, std::vector<std::string>{"EXTERNAL_PROTOCOL_ERROR scheme=mailto error=没有处理程序 (os error 2)"});
}

TEST_F(Navigation, AnExternalLinkTakesOnePressOfTheUserEach) {
  // Without a press, neither a navigation nor a pop-up reaches the system.
  EXPECT_EQ(m_content->request_navigation("mailto:a@example.com"), NavigationDecision::Cancel);
  m_content->request_new_window("tel:+49301234");
  EXPECT_TRUE(m_shell->opened().empty());
  // One press lets the first of a burst through and is spent on it.
  m_content->press();
  for (const char* link : {"mailto:b@example.com", "mailto:c@example.com", "sms:+49301234"})
    EXPECT_EQ(m_content->request_navigation(link), NavigationDecision::Cancel) << link;
  m_content->request_new_window("tel:+49301234");
  EXPECT_EQ(m_shell->opened(), std::vector<std::string>{"mailto:b@example.com"});
  // A web page needs no press, and does not spend one.
  m_content->press();
  EXPECT_EQ(m_content->request_navigation("https://b.example/"), NavigationDecision::Allow);
  m_content->request_new_window("sms:+49301234");
  EXPECT_EQ(m_shell->opened(), (std::vector<std::string>{"mailto:b@example.com", "sms:+49301234"}));
}

TEST_F(Navigation, NewWindowRequestsStayInTheContentWebView) {
  m_content->request_new_window("https://popup.example/x");
  EXPECT_EQ(*m_content->url(), "https://popup.example/x");
  EXPECT_EQ(m_app.webviews().size(), 5u);  // no window was created
  m_content->press();
  m_content->request_new_window("sms:+49301234");
  m_content->request_new_window("javascript:alert(1)");
  EXPECT_EQ(m_shell->opened(), std::vector<std::string>{"sms:+49301234"});
  EXPECT_EQ(*m_content->url(), "https://popup.example/x");

  m_content->failures().fail_next("navigate", "导航失败");
  m_content->request_new_window("https://popup.example/y");
  EXPECT_EQ(m_lines, std::vector<std::string>{"BROWSER_POPUP_ERROR 导航失败"});
  m_lines.clear();
  on_new_window_request(m_app, *m_content, "browser-content-9", "https://popup.example/z");
  EXPECT_EQ(m_lines, std::vector<std::string>{"BROWSER_POPUP_ERROR 发起弹窗的网页已关闭"});
}

TEST_F(Navigation, AFinishedLoadIsRecordedToldAndAddedToTheHistory) {
  start("https://b.example/page");
  BrowserEntry loading = entry_of(1);
  EXPECT_TRUE(loading.loading);
  EXPECT_EQ(loading.url, "https://b.example/page");
  EXPECT_EQ(loading.navigation_seq, 1u);
  m_content->emit_title("  B 页  ");
  finish("https://b.example/page");

  BrowserEntry idle = entry_of(1);
  EXPECT_FALSE(idle.loading);
  EXPECT_FALSE(idle.active_navigation);
  EXPECT_TRUE(idle.recent_navigations.empty());
  EXPECT_EQ(toolbar_states(), (std::vector<std::string>{"started", "title", "finished"}));
  EXPECT_EQ(*window_of(1)->title(), "  B 页  ");
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0].url, "https://b.example/page");
  EXPECT_EQ(history()[0].title, "B 页");
  EXPECT_TRUE(history()[0].id.starts_with("h-"));
  EXPECT_EQ(find_window_state(*m_states, 1)->url, "https://b.example/page");
  // The saved zoom and opacity go onto every finished page.
  EXPECT_EQ(m_content->scripts().back(), "document.documentElement.style.setProperty('opacity','1','important')");
  EXPECT_TRUE(m_content->background_transparent());
}

// The toolbar page may come up after its content page has loaded and named
// itself (a restored window's page served fast): what was sent before it
// listened went nowhere, so once it has loaded it hears where the page stands.
TEST_F(Navigation, AToolbarThatHasLoadedHearsWhereItsPageStands) {
  const std::string toolbar_page = "wispane://localhost/index.html?view=browser&browserId=1";
  start("https://b.example/page");
  m_toolbar->emit_page_load(PageLoadKind::Finished, toolbar_page);
  EXPECT_EQ(m_toolbar->scripts().back(),
            navigation_state_script(1, NavigationState::Started, "https://b.example/page", ""));

  m_content->emit_title("B 页");
  finish("https://b.example/page");
  const size_t told = m_toolbar->scripts().size();
  m_toolbar->emit_page_load(PageLoadKind::Started, toolbar_page);  // the toolbar page loads again
  EXPECT_EQ(m_toolbar->scripts().size(), told);
  m_toolbar->emit_page_load(PageLoadKind::Finished, toolbar_page);
  EXPECT_EQ(m_toolbar->scripts().back(),
            navigation_state_script(1, NavigationState::Finished, "https://b.example/page", "B 页"));
  EXPECT_EQ(history().size(), 1u);  // it is only told: no visit, no record written again
}

// The engine reports the address with the credentials the user typed; none of
// our bookkeeping keeps the password, and the page names its untitled history
// entry by the address without it.
TEST_F(Navigation, APasswordInTheReportedAddressIsKeptNowhere) {
  const std::string typed = "http://user:secret@127.0.0.1:8080/page?q=1#f";
  const std::string kept = "http://user@127.0.0.1:8080/page?q=1#f";
  start(typed);
  EXPECT_EQ(entry_of(1).url, kept);
  finish(typed);
  EXPECT_FALSE(entry_of(1).loading);  // the finish matched its start
  EXPECT_EQ(entry_of(1).url, kept);
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0].url, kept);
  EXPECT_EQ(history()[0].title, kept);
  EXPECT_EQ(find_window_state(*m_states, 1)->url, kept);
  for (const std::string& script : m_toolbar->scripts()) EXPECT_EQ(script.find("secret"), std::string::npos);
  m_runtime->advance(1s);
  EXPECT_EQ(read_file(state_path()).value().find("secret"), std::string::npos);
  EXPECT_EQ(read_file(m_data->path).value().find("secret"), std::string::npos);
}

TEST_F(Navigation, APageWithoutATitleIsNamedByItsAddressUntilOneArrives) {
  start("https://b.example/");
  finish("https://b.example/");
  EXPECT_EQ(history()[0].title, "https://b.example/");
  EXPECT_EQ(*window_of(1)->title(), "Wispane");

  m_content->emit_title("Later");
  EXPECT_EQ(history()[0].title, "Later");
  EXPECT_EQ(*window_of(1)->title(), "Later");

  // Blanks name the window but change no entry; an empty title gives "Wispane".
  m_content->emit_title("   ");
  EXPECT_EQ(history()[0].title, "Later");
  EXPECT_EQ(*window_of(1)->title(), "   ");
  m_content->emit_title("");
  EXPECT_EQ(*window_of(1)->title(), "Wispane");
}

TEST_F(Navigation, ATitleChangeCorrectsOnlyTheNewestEntryOfThePage) {
  for (int i = 0; i < 2; ++i) {
    start("https://b.example/");
    finish("https://b.example/");
  }
  m_content->emit_title("New");
  ASSERT_EQ(history().size(), 2u);
  EXPECT_EQ(history()[0].title, "New");
  EXPECT_EQ(history()[1].title, "https://b.example/");
}

// Every visit is recorded, also of a page's own loads; only a loop faster than
// anybody reads (more than 20 of the page's own loads within 10 s, the user
// asking for none) goes on in its own newest entry instead of pushing the
// user's older entries out. The page the user ends on, with its last title,
// is always the newest entry.
TEST_F(Navigation, APagesOwnLoadsRecordEveryVisitUntilTheyLoop) {
  constexpr LoadCause U = LoadCause::User, P = LoadCause::Page;
  struct Run {
    LoadCause cause;
    std::chrono::milliseconds gap;  // before each of its loads
    int loads;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
    size_t entries;  // of the page's, beside the user's older ones
  };
  const Case cases[] = {
      {"a redirect chain of 7 after the user's address", {{U, 0ms, 1}, {P, 50ms, 7}}, 8},
      {"a page that reloads itself every 2 s", {{U, 0ms, 1}, {P, 2000ms, 40}}, 41},
      {"exactly 20 own loads within 10 s", {{U, 0ms, 1}, {P, 5ms, 20}}, 21},
      {"a page looping every 5 ms: 20 visits, then its newest entry goes on", {{U, 0ms, 1}, {P, 5ms, 550}}, 21},
      {"a loop that rests 10 s records its next visits again", {{U, 0ms, 1}, {P, 5ms, 30}, {P, 10s, 6}}, 27},
      {"a loop that slows down (a busy machine) goes on in its entry", {{U, 0ms, 1}, {P, 5ms, 30}, {P, 2s, 20}}, 21},
      {"a load the user asks for in a loop starts the count again",
       {{U, 0ms, 1}, {P, 5ms, 25}, {U, 5ms, 1}, {P, 5ms, 25}}, 42},
  };
  std::uint64_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (id > 1) {
      ASSERT_NO_FATAL_FAILURE(replace_window(id));
    }
    std::vector<HistoryEntry> older;
    for (int i = 0; i < 300; ++i)
      older.push_back({"h-1-" + std::to_string(i), "https://old.example/" + std::to_string(i), "旧", 1});
    (*lock_app_data(*m_data))->history = older;

    int n = 0;
    std::string url;
    for (const Run& run : c.runs) {
      for (int i = 0; i < run.loads; ++i) {
        m_runtime->advance(run.gap);
        url = "https://b.example/?n=" + std::to_string(++n);
        start(url, run.cause);
        m_content->emit_title("第 " + std::to_string(n) + " 页");
        finish(url, run.cause);
        EXPECT_EQ(find_window_state(*m_states, id)->url, url);
      }
    }
    m_content->emit_title("最后的标题");
    m_runtime->advance(kHistoryWriteWindow);

    const std::vector<HistoryEntry> now = history();
    ASSERT_EQ(now.size(), c.entries + older.size());
    EXPECT_EQ(now[0].url, url);
    EXPECT_EQ(now[0].title, "最后的标题");
    EXPECT_TRUE(std::equal(older.begin(), older.end(), now.end() - older.size()));
    std::set<std::string> ids;
    for (const HistoryEntry& e : now) ids.insert(e.id);
    EXPECT_EQ(ids.size(), now.size());
    ++id;
  }
}

// A page's titles reach its entry, the last one winning: the first change at
// once, the later ones within a second in one write at its end.
TEST_F(Navigation, TitlesOfAPageAreWrittenTogetherWithinASecond) {
  using Titles = std::vector<std::pair<std::chrono::milliseconds, std::string>>;
  struct Case {
    const char* name;
    Titles titles;  // when each one arrives
    Titles writes;  // when the file is written, with the entry's title
  };
  Titles ticker;
  for (int k = 0; k <= 500; ++k) ticker.emplace_back(k * 5ms, "T" + std::to_string(k));
  Titles burst;
  for (int k = 1; k <= 20; ++k) burst.emplace_back((k - 1) * 5ms, "A" + std::to_string(k));
  const Case cases[] = {
      {"one title goes at once", {{0ms, "A"}}, {{0ms, "A"}}},
      {"a burst: its first at once, its last at the second's end", burst, {{0ms, "A1"}, {1000ms, "A20"}}},
      {"titles further apart go at once each", {{0ms, "A"}, {1500ms, "B"}, {3000ms, "C"}},
       {{0ms, "A"}, {1500ms, "B"}, {3000ms, "C"}}},
      {"a title a little after the first waits for the second's end", {{0ms, "A"}, {400ms, "B"}},
       {{0ms, "A"}, {1000ms, "B"}}},
      {"a ticker every 5 ms for 2.5 s: once a second, ending on its last title", ticker,
       {{0ms, "T0"}, {1000ms, "T199"}, {2000ms, "T399"}, {3000ms, "T500"}}},
  };
  std::uint64_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (id > 1) {
      ASSERT_NO_FATAL_FAILURE(replace_window(id));
    }
    start("https://b.example/");
    finish("https://b.example/");
    m_runtime->advance(5s);
    ASSERT_TRUE(take_written_history());

    const auto begin = m_app.clock().now();
    Titles writes;
    auto next = c.titles.begin();
    for (auto at = 0ms; at <= c.titles.back().first + 2s; at += 5ms) {
      m_runtime->advance(begin + at - m_app.clock().now());
      for (; next != c.titles.end() && next->first == at; ++next) m_content->emit_title(next->second);
      if (auto written = take_written_history()) writes.emplace_back(at, written->at(0).title);
    }
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(app_data().history.size(), id);
    ++id;
  }
}

// The title still held when the window closes or the program quits is written.
TEST_F(Navigation, AHeldTitleIsWrittenWhenTheWindowClosesOrTheProgramQuits) {
  start("https://b.example/");
  finish("https://b.example/");
  for (const char* title : {"A", "B", "C"}) m_content->emit_title(title);
  ASSERT_TRUE(close_browser_window(m_app, 1));
  EXPECT_EQ(history()[0].title, "A");
  m_runtime->advance(kHistoryWriteWindow);
  EXPECT_EQ(history()[0].title, "C");

  open("https://a.example/");
  m_content = content_of(2);
  start("https://c.example/");
  finish("https://c.example/");
  for (const char* title : {"D", "E", "F"}) m_content->emit_title(title);
  flush_all_held_history(m_app);
  EXPECT_EQ(history()[0].title, "F");
  EXPECT_EQ(history()[1].title, "C");
}

TEST_F(Navigation, AnAddressTooLongForATitleMakesNoEntry) {
  const std::string url = "https://b.example/" + std::string(600, 'a');
  start(url);
  finish(url);
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(m_lines, std::vector<std::string>{"HISTORY_RECORD_ERROR id=1 error=标题长度必须为 1 到 512 个字符"});
}

// The window's record follows its page up to 64 KiB of address, so a page
// reached by a long link comes back at the next start; the history keeps its
// own 4096 bytes. Past that the record stays on the window's last address.
TEST_F(Navigation, TheWindowsRecordKeepsAddressesUpTo64KiBAndTheHistoryUpTo4KiB) {
  struct Case {
    size_t bytes;
    bool recorded;
    bool visited;
  };
  const Case cases[] = {{4096, true, true}, {5037, true, false}, {65536, true, false}, {65537, false, false}};
  const std::string before = "https://a.example/before";
  const std::string prefix = "https://b.example/page?";
  for (const Case& c : cases) {
    start(before);
    finish(before);
    const size_t visits = history().size();
    const std::string url = prefix + std::string(c.bytes - prefix.size(), 'a');
    start(url);
    m_content->emit_title("长页");
    finish(url);
    EXPECT_TRUE(entry_of(1).url == url) << c.bytes;  // the toolbar names what the page shows
    m_runtime->advance(kWindowStateDebounce);
    const std::string kept = c.recorded ? url : before;
    EXPECT_TRUE(find_window_state(*m_states, 1)->url == kept) << c.bytes;
    EXPECT_TRUE(decode_window_state(read_file(state_path()).value()).value().windows.at(0).url == kept) << c.bytes;
    EXPECT_EQ(history().size(), visits + (c.visited ? 1 : 0)) << c.bytes;
  }
}

// A page may give itself an address of megabytes (history.replaceState while
// it loads): the record keeps the address it was reached by and stays small.
TEST_F(Navigation, AnAddressOfMegabytesLeavesTheWindowsRecordOnTheAddressItWasReachedBy) {
  const std::string page = "https://b.example/page";
  const std::string huge = page + "?" + std::string(2'000'000, 'a');
  start(page);
  m_content->set_current_url(huge);
  finish(huge);
  EXPECT_TRUE(entry_of(1).url == huge);
  EXPECT_EQ(find_window_state(*m_states, 1)->url, page);
  start(huge);  // a reload of it
  finish(huge);
  EXPECT_EQ(find_window_state(*m_states, 1)->url, page);
  m_runtime->advance(kWindowStateDebounce);
  EXPECT_LT(fs::file_size(m_states->path()), 4096u);
  EXPECT_TRUE(history().empty());
}

TEST_F(Navigation, HistoryIsCutTo500AndAFailedWriteLeavesItAsItWas) {
  {
    auto data = lock_app_data(*m_data);
    for (int i = 0; i < 500; ++i)
      (*data)->history.push_back({"h-1-" + std::to_string(i), "https://old.example/" + std::to_string(i), "t", 1});
  }
  start("https://b.example/");
  finish("https://b.example/");
  ASSERT_EQ(history().size(), 500u);
  EXPECT_EQ(history()[0].url, "https://b.example/");
  EXPECT_EQ(history()[499].url, "https://old.example/498");

  fs::remove_all(m_dir / "data");
  ASSERT_TRUE(write_file_atomic(m_dir / "data", "not a folder"));
  start("https://c.example/");
  finish("https://c.example/");
  EXPECT_EQ(history()[0].url, "https://b.example/");
  ASSERT_EQ(m_lines.size(), 1u);
  EXPECT_TRUE(m_lines[0].starts_with("HISTORY_RECORD_ERROR id=1 error=")) << m_lines[0];
}

// The finish of a load counts only when it belongs to the newest start and the
// web view still shows its address.
TEST_F(Navigation, MatchesFinishesToTheirStarts) {
  struct Step {
    enum { Start, Finish, Fail, Show } kind;
    const char* url;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool loading_after;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"start A, finish A", {{Step::Start, "https://a.example/1"}, {Step::Finish, "https://a.example/1"}}, false,
       {"started", "finished"}},
      {"start A, start B, finish A is an old load",
       {{Step::Start, "https://a.example/1"}, {Step::Start, "https://b.example/"}, {Step::Finish, "https://a.example/1"}},
       true, {"started", "started"}},
      {"start A, start B, finish A, finish B",
       {{Step::Start, "https://a.example/1"}, {Step::Start, "https://b.example/"}, {Step::Finish, "https://a.example/1"},
        {Step::Finish, "https://b.example/"}},
       false, {"started", "started", "finished"}},
      {"start A, redirect to R, finish R",
       {{Step::Start, "https://a.example/1"}, {Step::Show, "https://r.example/"}, {Step::Finish, "https://r.example/"}},
       false, {"started", "finished"}},
      {"start A, start B, B redirects to R: an older start still waits",
       {{Step::Start, "https://a.example/1"}, {Step::Start, "https://b.example/"}, {Step::Show, "https://r.example/"},
        {Step::Finish, "https://r.example/"}},
       true, {"started", "started"}},
      {"a finish for an address the web view no longer shows",
       {{Step::Start, "https://a.example/1"}, {Step::Show, "https://z.example/"}, {Step::Finish, "https://a.example/1"}},
       true, {"started"}},
      {"a finish without any start", {{Step::Finish, "https://a.example/"}}, false, {}},
      // A load that ends without its page takes its start off the queue; it
      // ends the loading only a moment later (AFailedLoadEndsAsAFailure...).
      {"start A, A fails: still loading for the moment",
       {{Step::Start, "https://a.example/1"}, {Step::Fail, "https://a.example/1"}}, true, {"started"}},
      {"start A, A stopped, start A again (a reload), finish A",
       {{Step::Start, "https://a.example/1"}, {Step::Fail, "https://a.example/1"}, {Step::Start, "https://a.example/1"},
        {Step::Finish, "https://a.example/1"}},
       false, {"started", "started", "finished"}},
      {"start A, A stopped, start B, B redirects to R",
       {{Step::Start, "https://a.example/1"}, {Step::Fail, "https://a.example/1"}, {Step::Start, "https://b.example/"},
        {Step::Show, "https://r.example/"}, {Step::Finish, "https://r.example/"}},
       false, {"started", "started", "finished"}},
      {"start A, start A, the first A fails: the second still counts",
       {{Step::Start, "https://a.example/1"}, {Step::Start, "https://a.example/1"}, {Step::Fail, "https://a.example/1"},
        {Step::Finish, "https://a.example/1"}},
       false, {"started", "started", "finished"}},
      {"a failure without any start", {{Step::Fail, "https://a.example/"}}, false, {}},
  };
  std::uint64_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (id > 1) {
      ASSERT_TRUE(close_browser_window(m_app, id - 1));
      open("https://a.example/");
    }
    auto content = content_of(id);
    auto toolbar = toolbar_of(id);
    for (const Step& step : c.steps) {
      if (step.kind == Step::Start) {
        content->set_current_url(step.url);
        content->emit_page_load(PageLoadKind::Started, step.url);
      } else if (step.kind == Step::Show) {
        content->set_current_url(step.url);
      } else if (step.kind == Step::Fail) {
        content->emit_page_load(PageLoadKind::Failed, step.url);
      } else {
        content->emit_page_load(PageLoadKind::Finished, step.url);
      }
    }
    EXPECT_EQ(entry_of(id).loading, c.loading_after);
    m_toolbar = toolbar;
    EXPECT_EQ(toolbar_states(), c.told);
    ++id;
  }
}

TEST_F(Navigation, AFailedLoadEndsAsAFailureAndRecordsNothing) {
  start("https://b.example/");
  m_content->emit_title("B");
  m_content->emit_page_load(PageLoadKind::Failed, "https://b.example/");
  BrowserEntry entry = entry_of(1);
  EXPECT_TRUE(entry.recent_navigations.empty());
  m_runtime->advance(500ms);
  entry = entry_of(1);
  EXPECT_FALSE(entry.loading);
  EXPECT_FALSE(entry.active_navigation);
  EXPECT_EQ(entry.url, "https://b.example/");
  EXPECT_EQ(entry.title, "B");
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(toolbar_states(), (std::vector<std::string>{"started", "title", "timeout"}));
  EXPECT_NE(m_toolbar->scripts().back().find(R"("bestEffort":false)"), std::string::npos);
  m_runtime->advance(25s);  // the time-out finds nothing loading
  EXPECT_EQ(toolbar_states().size(), 3u);
}

// The engine reports a load it stopped for the next one as failed, right
// before the next one starts: that is no failure to show.
TEST_F(Navigation, ALoadStoppedForTheNextOneIsNoFailure) {
  start("https://a.example/1");
  m_content->emit_page_load(PageLoadKind::Failed, "https://a.example/1");
  start("https://b.example/");
  m_runtime->advance(25s);
  EXPECT_EQ(toolbar_states(), (std::vector<std::string>{"started", "started", "timeout"}));
  EXPECT_NE(m_toolbar->scripts().back().find(R"("bestEffort":true)"), std::string::npos);
}

TEST_F(Navigation, ALoadThatBecameADownloadSettlesBackOnThePageStillShown) {
  start("https://a.example/");
  m_content->emit_title("A");
  finish("https://a.example/");
  start("https://a.example/file.bin");
  end_in_download("https://a.example/file.bin", "https://a.example/", "A");
  const BrowserEntry entry = entry_of(1);
  EXPECT_FALSE(entry.loading);
  EXPECT_FALSE(entry.active_navigation);
  EXPECT_EQ(entry.url, "https://a.example/");
  EXPECT_EQ(entry.title, "A");
  EXPECT_EQ(find_window_state(*m_states, 1)->url, "https://a.example/");
  ASSERT_EQ(history().size(), 1u);  // the page was visited once, the download not at all
  m_runtime->advance(25s);
  EXPECT_EQ(toolbar_states(), (std::vector<std::string>{"started", "title", "finished", "started", "finished"}));
}

TEST_F(Navigation, AFirstLoadThatBecomesADownloadLeavesTheWindowEmptyAndUnsaved) {
  start("https://a.example/file.bin");
  end_in_download("https://a.example/file.bin", "", "");
  const BrowserEntry entry = entry_of(1);
  EXPECT_FALSE(entry.loading);
  EXPECT_EQ(entry.url, "");
  EXPECT_EQ(find_window_state(*m_states, 1)->url, "");  // not brought back, so not downloaded again
  EXPECT_TRUE(history().empty());
  m_runtime->advance(25s);  // no time-out after it
  EXPECT_EQ(toolbar_states(), (std::vector<std::string>{"started", "finished"}));
  // The toolbar's next address loads as usual.
  start("https://b.example/");
  finish("https://b.example/");
  EXPECT_EQ(find_window_state(*m_states, 1)->url, "https://b.example/");
}

TEST_F(Navigation, ADownloadOfALoadAlreadyLeftChangesNothing) {
  start("https://a.example/file.bin");
  start("https://b.example/");
  end_in_download("https://a.example/file.bin", "https://a.example/", "A");
  const BrowserEntry entry = entry_of(1);
  EXPECT_TRUE(entry.loading);
  EXPECT_EQ(entry.url, "https://b.example/");
  EXPECT_EQ(find_window_state(*m_states, 1)->url, "https://b.example/");
}

TEST_F(Navigation, KeepsTheLast32Starts) {
  for (int i = 1; i <= 33; ++i) start("https://b.example/" + std::to_string(i));
  const BrowserEntry entry = entry_of(1);
  ASSERT_EQ(entry.recent_navigations.size(), 32u);
  EXPECT_EQ(entry.recent_navigations.front().url, "https://b.example/2");
  EXPECT_EQ(entry.active_navigation, 33u);
}

TEST_F(Navigation, ALoadStillRunningAfter25SecondsTimesOut) {
  start("https://slow.example/");
  m_content->emit_title("Slow");  // titles do not hold the time-out off
  m_runtime->advance(24999ms);
  EXPECT_TRUE(entry_of(1).loading);
  m_runtime->advance(1ms);
  const BrowserEntry entry = entry_of(1);
  EXPECT_FALSE(entry.loading);
  EXPECT_FALSE(entry.active_navigation);
  EXPECT_EQ(entry.url, "https://slow.example/");
  EXPECT_EQ(entry.title, "Slow");
  EXPECT_EQ(toolbar_states(), (std::vector<std::string>{"started", "title", "timeout"}));
  EXPECT_NE(m_toolbar->scripts().back().find(R"("bestEffort":true)"), std::string::npos);
}

TEST_F(Navigation, ASupersededLoadDoesNotTimeOut) {
  start("https://slow.example/");
  m_runtime->advance(10s);
  start("https://b.example/");
  m_runtime->advance(15s);  // the first start's time is up: nothing happens
  EXPECT_TRUE(entry_of(1).loading);
  finish("https://b.example/");
  m_runtime->advance(20s);
  EXPECT_EQ(toolbar_states(), (std::vector<std::string>{"started", "started", "finished"}));
}

TEST_F(Navigation, SavedZoomAndOpacityFailuresAreReportedOneByOne) {
  (*m_states->lock_window_states())->at(1).zoom = 1.25;
  m_content->failures().fail_next("set_zoom", "缩放失败");
  m_content->failures().fail_next("set_background_transparent", "透明失败");
  start("https://b.example/");
  finish("https://b.example/");
  EXPECT_EQ(m_lines, (std::vector<std::string>{"WINDOW_ZOOM_RESTORE_ERROR id=1 error=缩放失败",
                                               "WINDOW_OPACITY_RESTORE_ERROR id=1 error=透明失败"}));
  EXPECT_EQ(history().size(), 1u);
}

TEST_F(Navigation, HandlersOfAnUnregisteredBrowserDoNothing) {
  unregister_browser(manager(), 1);
  const size_t tasks = m_runtime->pending();
  start("https://b.example/");
  finish("https://b.example/");
  m_content->emit_title("T");
  EXPECT_TRUE(m_toolbar->scripts().empty());
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(m_runtime->pending(), tasks);  // no time-out was started
}

}  // namespace
}  // namespace wispane::testing
