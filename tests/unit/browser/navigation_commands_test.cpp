#include "browser/navigation_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_fixture.h"

namespace wispane::testing {
namespace {

// The bodies against a browser window on the fake platform; the caller checks
// in front of them are the dispatcher's and are tested with the command table.
class NavigationCommands : public BrowserFixture {
 protected:
  void SetUp() override {
    m_id = open("https://example.com/start").browser_id;
    m_content = content_of(m_id);
    ASSERT_TRUE(m_content);
  }
  static std::string answer(const Result<json::Value>& reply) { return reply ? reply->dump() : reply.error(); }

  std::uint64_t m_id = 0;
  std::shared_ptr<fake::FakeWebView> m_content;
};

TEST_F(NavigationCommands, ReloadAnswersNullOrTheFrameworksText) {
  EXPECT_EQ(answer(reload_browser(*m_content)), "null");
  EXPECT_EQ(m_content->reload_count(), 1);
  m_content->failures().fail_next("reload", "WebView 已关闭");
  EXPECT_EQ(answer(reload_browser(*m_content)), "WebView 已关闭");
  EXPECT_EQ(m_content->reload_count(), 1);
}

TEST_F(NavigationCommands, NavigateLoadsOnlyWebAddressesAndAnswersTheNormalisedOne) {
  EXPECT_EQ(answer(navigate_browser(*m_content, "HTTPS://Example.ORG")), R"("https://example.org/")");
  EXPECT_EQ(m_content->url().value(), "https://example.org/");

  struct Case {
    const char* url;
    const char* text;
  };
  for (const Case& c : {Case{"ftp://example.com/", "只允许打开 HTTP 或 HTTPS 网页"},
                        Case{"javascript:alert(1)", "只允许打开 HTTP 或 HTTPS 网页"},
                        Case{"file:///etc/passwd", "只允许打开 HTTP 或 HTTPS 网页"},
                        Case{"mailto:a@example.com", "只允许打开 HTTP 或 HTTPS 网页"},
                        Case{"not an address", "网址格式无效"},
                        Case{"", "网址格式无效"}}) {
    EXPECT_EQ(answer(navigate_browser(*m_content, c.url)), c.text) << c.url;
  }
  // The refused ones left the page where it was.
  EXPECT_EQ(m_content->url().value(), "https://example.org/");
  EXPECT_EQ(m_content->history().size(), 2u);

  m_content->failures().fail_next("navigate", "WebView 已关闭");
  EXPECT_EQ(answer(navigate_browser(*m_content, "https://example.net/")), "WebView 已关闭");
  EXPECT_EQ(m_content->url().value(), "https://example.org/");
}

TEST_F(NavigationCommands, CopyAndCurrentGiveTheSameSerialisedAddress) {
  m_content->set_current_url("https://Example.com:443/a b");
  EXPECT_EQ(answer(copy_browser_url(*m_content)), R"("https://example.com/a%20b")");
  EXPECT_EQ(answer(current_browser_url(*m_content)), answer(copy_browser_url(*m_content)));
  m_content->failures().fail_always("url", "WebView 已关闭");
  EXPECT_EQ(answer(copy_browser_url(*m_content)), "WebView 已关闭");
  EXPECT_EQ(answer(current_browser_url(*m_content)), "WebView 已关闭");
  EXPECT_TRUE(m_shell->opened().empty());
}

// The engine loads the address with the password the user typed; every
// answer that shows, copies or hands on the address leaves the password out.
TEST_F(NavigationCommands, NoAnswerCarriesThePasswordOfTheAddress) {
  EXPECT_EQ(answer(navigate_browser(*m_content, "http://user:secret@example.org/a")), R"("http://user@example.org/a")");
  EXPECT_EQ(m_content->url().value(), "http://user:secret@example.org/a");
  EXPECT_EQ(answer(current_browser_url(*m_content)), R"("http://user@example.org/a")");
  EXPECT_EQ(answer(copy_browser_url(*m_content)), R"("http://user@example.org/a")");
  EXPECT_EQ(answer(open_browser_external(m_app, *m_content)), R"("http://user@example.org/a")");
  EXPECT_EQ(m_shell->opened(), (std::vector<std::string>{"http://user@example.org/a"}));
}

TEST_F(NavigationCommands, BackAndForwardAnswerWhetherThePageMoved) {
  EXPECT_EQ(answer(go_back_browser(*m_content)), "false");
  ASSERT_TRUE(navigate_browser(*m_content, "https://example.org/"));
  EXPECT_EQ(answer(go_back_browser(*m_content)), "true");
  EXPECT_EQ(m_content->url().value(), "https://example.com/start");
  EXPECT_EQ(answer(go_forward_browser(*m_content)), "true");
  EXPECT_EQ(m_content->url().value(), "https://example.org/");
  EXPECT_EQ(answer(go_forward_browser(*m_content)), "false");
}

TEST_F(NavigationCommands, OpenInTheSystemBrowserHandsOverOnlyAWebPage) {
  EXPECT_EQ(answer(open_browser_external(m_app, *m_content)), R"("https://example.com/start")");
  EXPECT_EQ(m_shell->opened(), std::vector<std::string>{"https://example.com/start"});

  m_content->set_current_url("about:blank");
  EXPECT_EQ(answer(open_browser_external(m_app, *m_content)), "只允许打开 HTTP 或 HTTPS 网页");
  m_content->set_current_url("");
  EXPECT_EQ(answer(open_browser_external(m_app, *m_content)), "网址格式无效");
  m_content->failures().fail_next("url", "WebView 已关闭");
  EXPECT_EQ(answer(open_browser_external(m_app, *m_content)), "WebView 已关闭");
  EXPECT_EQ(m_shell->opened().size(), 1u);

  m_content->set_current_url("https://example.com/start");
  m_shell->fail_with("No such file or directory (os error 2)");
  EXPECT_EQ(answer(open_browser_external(m_app, *m_content)), "No such file or directory (os error 2)");
}

TEST_F(NavigationCommands, ExternalLinksAreOnlyMailPhoneAndMessages) {
  EXPECT_EQ(answer(open_external_url(m_app, "mailto:someone@example.com")), R"("mailto:someone@example.com")");
  EXPECT_EQ(answer(open_external_url(m_app, "TEL:+86 10 1234")), R"("tel:+86 10 1234")");
  EXPECT_EQ(answer(open_external_url(m_app, "sms:10086?body=hi")), R"("sms:10086?body=hi")");
  EXPECT_EQ(m_shell->opened(),
            (std::vector<std::string>{"mailto:someone@example.com", "tel:+86 10 1234", "sms:10086?body=hi"}));

  struct Case {
    const char* url;
    std::string_view text;
  };
  for (const Case& c : {Case{"https://example.com/", kExternalSchemeNotAllowed},
                        Case{"http://example.com/", kExternalSchemeNotAllowed},
                        Case{"javascript:alert(1)", kExternalSchemeNotAllowed},
                        Case{"file:///etc/passwd", kExternalSchemeNotAllowed},
                        Case{"wispane://localhost/index.html", kExternalSchemeNotAllowed},
                        Case{"mailtox:a@example.com", kExternalSchemeNotAllowed},
                        Case{"garbage", kInvalidExternalUrl},
                        Case{"", kInvalidExternalUrl},
                        Case{"http://[::1", kInvalidExternalUrl}}) {
    EXPECT_EQ(answer(open_external_url(m_app, c.url)), c.text) << c.url;
  }
  EXPECT_EQ(m_shell->opened().size(), 3u);

  m_shell->fail_with("Permission denied (os error 13)");
  EXPECT_EQ(answer(open_external_url(m_app, "tel:110")), "Permission denied (os error 13)");
  EXPECT_TRUE(m_lines.empty());
}

}  // namespace
}  // namespace wispane::testing
