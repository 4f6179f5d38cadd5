#include "browser/page_recovery.h"

#include <gtest/gtest.h>

#include <chrono>

#include "browser/navigation.h"
#include "browser_fixture.h"

namespace wispane::testing {
namespace {

using namespace std::chrono_literals;

class PageRecovery : public BrowserFixture {
 protected:
  void SetUp() override {
    open("https://a.example/");
    m_content = content_of(1);
    m_toolbar = toolbar_of(1);
    load("https://a.example/news", "新闻");
  }
  void load(const std::string& url, const std::string& title) {
    m_content->set_current_url(url);
    m_content->emit_page_load(PageLoadEvent{PageLoadKind::Started, url, {}, LoadCause::User});
    m_content->emit_title(title);
    m_content->emit_page_load(PageLoadEvent{PageLoadKind::Finished, url, {}, LoadCause::User});
  }
  std::vector<std::string> toolbar_states() { return navigation_states_told(*m_toolbar); }
  std::string last_state() {
    auto states = toolbar_states();
    return states.empty() ? "" : states.back();
  }
  void advance(std::chrono::nanoseconds d) {
    m_app.clock().advance(d);
    m_runtime->run_due();
  }

  std::shared_ptr<fake::FakeWebView> m_content;
  std::shared_ptr<fake::FakeWebView> m_toolbar;
};

TEST_F(PageRecovery, ReloadsOnceThenStaysStoppedWithinAMinute) {
  for (WebProcessEnd end : {WebProcessEnd::Crashed, WebProcessEnd::Memory}) {
    SCOPED_TRACE(static_cast<int>(end));
    const int reloads = m_content->reload_count();
    m_content->end_process(end);
    EXPECT_EQ(m_content->reload_count(), reloads + 1);
    EXPECT_NE(last_state(), "stopped");

    // The reload starts late, and the page ends again before it finished.
    advance(39s);
    m_content->emit_page_load(PageLoadEvent{PageLoadKind::Started, "https://a.example/news", {}, LoadCause::User});
    advance(20s);
    m_content->end_process(end);
    EXPECT_EQ(m_content->reload_count(), reloads + 1);
    EXPECT_EQ(last_state(), "stopped");
    EXPECT_FALSE(entry_of(1).loading);
    // Its load is over: no time-out comes over the stopped page.
    advance(kNavigationTimeout);
    EXPECT_EQ(last_state(), "stopped");
    EXPECT_EQ(window_of(1)->title().value(), "新闻");

    // The toolbar's reload brings it back; a minute after the last reload by
    // itself, an end is reloaded by itself again.
    load("https://a.example/news", "新闻");
    EXPECT_FALSE(entry_of(1).page_stopped);
    advance(kProcessReloadWindow);
  }
}

// The reload is the program's: the page it brings back gets neither the
// user's load nor the press made just before its process ended.
TEST_F(PageRecovery, TheReloadByItselfIsNoLoadOfTheUsers) {
  m_content->press();
  m_content->end_process(WebProcessEnd::Crashed);
  PressRecord& presses = m_content->presses();
  EXPECT_FALSE(presses.user_load_pending());
  EXPECT_EQ(presses.note_load_started(), LoadCause::Page);
  presses.note_page_shown();
  EXPECT_FALSE(m_content->request_user_action({UserActionKind::Print}));
  EXPECT_FALSE(m_content->request_user_action({UserActionKind::SignIn}));
  EXPECT_FALSE(m_content->request_user_action({UserActionKind::Download, DownloadSource::Page}));
}

TEST_F(PageRecovery, LeavesAnEndTheProgramAskedForAlone) {
  const auto scripts = m_toolbar->scripts().size();
  m_content->end_process(WebProcessEnd::TerminatedByProgram);
  m_content->end_process(WebProcessEnd::TerminatedByProgram);
  EXPECT_EQ(m_content->reload_count(), 0);
  EXPECT_EQ(m_toolbar->scripts().size(), scripts);
  // It does not count as the page's own end either.
  m_content->end_process(WebProcessEnd::Crashed);
  EXPECT_EQ(m_content->reload_count(), 1);
}

TEST_F(PageRecovery, GoesToTheWindowsAddressWhenTheEngineHasNoPageToReload) {
  m_content->failures().fail_next("reload", "没有可重新加载的网页");
  m_content->end_process(WebProcessEnd::Crashed);
  EXPECT_EQ(m_content->history().back(), "https://a.example/news");

  // Neither works: the page stays stopped and the line says why.
  advance(kProcessReloadWindow);
  m_content->failures().fail_next("reload", "没有可重新加载的网页");
  m_content->failures().fail_next("navigate", "WebView 已关闭");
  m_content->end_process(WebProcessEnd::Crashed);
  EXPECT_EQ(last_state(), "stopped");
  EXPECT_TRUE(entry_of(1).page_stopped);
  ASSERT_FALSE(m_lines.empty());
  EXPECT_EQ(m_lines.back(), "WEB_PROCESS_RELOAD_ERROR id=1 error=WebView 已关闭");
}

TEST_F(PageRecovery, AToolbarPageThatLoadedIsToldWhatItsWindowShows) {
  const auto finished_toolbar_load = [&] {
    m_toolbar->emit_page_load(PageLoadKind::Finished, "wispane://localhost/index.html?view=browser&browserId=1");
    return m_toolbar->scripts().back();
  };
  std::string told = finished_toolbar_load();
  EXPECT_NE(told.find(R"("state":"finished","url":"https://a.example/news","title":"新闻")"), std::string::npos)
      << told;

  m_content->emit_page_load(PageLoadEvent{PageLoadKind::Started, "https://a.example/b", {}, LoadCause::User});
  EXPECT_NE(finished_toolbar_load().find(R"("state":"started","url":"https://a.example/b")"), std::string::npos);

  m_content->end_process(WebProcessEnd::Crashed);
  m_content->end_process(WebProcessEnd::Crashed);
  EXPECT_NE(finished_toolbar_load().find(R"("state":"stopped")"), std::string::npos);

  // A start of its own page tells nothing: the page is not ready for it yet.
  const auto scripts = m_toolbar->scripts().size();
  m_toolbar->emit_page_load(PageLoadKind::Started, "wispane://localhost/index.html?view=browser&browserId=1");
  EXPECT_EQ(m_toolbar->scripts().size(), scripts);
}

}  // namespace
}  // namespace wispane::testing
