/*
 * Tests the navigation and external-link commands through the program's real invoke handler. The
 * fixture has the launcher, a hidden settings window and one browser opened on example.com,
 * reached through its -1 labels. The tests show that a toolbar drives its own content view and
 * that content pages, the launcher and settings are refused. With a closed content view or an
 * unregistered browser, the toolbar hears why, the registration check coming first. They also
 * cover the external-scheme rule and that arguments are decoded before the caller check.
 */
#include <gtest/gtest.h>

#include <string>

#include "../browser/browser_fixture.h"
#include "app/caller_checks.h"
#include "app/dispatcher.h"
#include "browser/caller_labels.h"

namespace wispane::testing {
namespace {

using fake::FakeReply;

// The page navigation rows of the command table through the real dispatcher:
// who may call them, and that the arguments are decoded before the check.
class NavigationRows : public BrowserFixture {
 protected:
  void SetUp() override {
    m_app.hooks().invoke_handler = invoke_handler;
    ASSERT_TRUE(m_app.create_window({.label = "main", .page_url = "index.html"}));
    ASSERT_TRUE(m_app.create_window({.label = "settings", .visible = false, .page_url = "index.html?view=settings"}));
    m_id = open("https://example.com/").browser_id;
  }
  // Unlike CommandFixture::call, no due tasks are run here; the Pending check asserts that these
  // commands have answered by the time invoke returns.
  std::string call(const std::string& label, const std::string& command,
                   nlohmann::json args = nlohmann::json::object()) {
    auto reply = m_app.invoke(label, command, std::move(args));
    EXPECT_NE(reply->state(), FakeReply::State::Pending) << command;
    EXPECT_EQ(reply->answers(), 1) << command;
    return reply->value();
  }

  std::uint64_t m_id = 0;
};

const char* const kToolbarCommands[] = {"reload_browser",  "copy_browser_url",   "current_browser_url",
                                        "go_back_browser", "go_forward_browser", "open_browser_external"};

TEST_F(NavigationRows, TheToolbarDrivesItsOwnContentPage) {
  // The URL is normalized, with the host lowercased and a trailing slash added, and the answer is
  // that URL as a JSON string.
  EXPECT_EQ(call("browser-toolbar-1", "navigate_browser", {{"url", "https://Example.org"}}), R"("https://example.org/")");
  EXPECT_EQ(content_of(m_id)->url().value(), "https://example.org/");
  EXPECT_EQ(call("browser-toolbar-1", "current_browser_url"), R"("https://example.org/")");
  EXPECT_EQ(call("browser-toolbar-1", "go_back_browser"), "true");
  // After go_back the content view shows example.com again, so that is the URL copied.
  EXPECT_EQ(call("browser-toolbar-1", "copy_browser_url"), R"("https://example.com/")");
  EXPECT_EQ(call("browser-toolbar-1", "go_forward_browser"), "true");
  EXPECT_EQ(call("browser-toolbar-1", "reload_browser"), "null");
  // After go_forward the view is back on example.org, which is the URL handed to the shell.
  EXPECT_EQ(call("browser-toolbar-1", "open_browser_external"), R"("https://example.org/")");
  EXPECT_EQ(m_shell->opened(), std::vector<std::string>{"https://example.org/"});
}

TEST_F(NavigationRows, OnlyAToolbarWithALiveContentPageMayCall) {
  auto content = content_of(m_id);
  for (const char* command : kToolbarCommands) {
    // The content page fails the local-page check, while the launcher and settings are local but
    // are not toolbars.
    EXPECT_EQ(call("browser-content-1", command), kNotLocalPageText) << command;
    EXPECT_EQ(call("main", command), kNotAToolbarText) << command;
    EXPECT_EQ(call("settings", command), kNotAToolbarText) << command;
  }
  EXPECT_EQ(call("browser-content-1", "navigate_browser", {{"url", "https://example.org/"}}), kNotLocalPageText);
  // None of the refused calls reloaded or navigated the content view.
  EXPECT_EQ(content->reload_count(), 0);
  EXPECT_EQ(content->url().value(), "https://example.com/");

  // The content web view gone, the toolbar hears why from every command.
  content->mark_closed_by_window();
  for (const char* command : kToolbarCommands) {
    EXPECT_EQ(call("browser-toolbar-1", command), "浏览内容 WebView 已不可用") << command;
  }
  // Its browser unregistered, the toolbar is refused before anything else.
  unregister_browser(manager(), m_id);
  for (const char* command : kToolbarCommands) {
    EXPECT_EQ(call("browser-toolbar-1", command), kBrowserNotRegisteredText) << command;
  }
  EXPECT_TRUE(m_shell->opened().empty());
}

TEST_F(NavigationRows, ExternalLinksComeOnlyFromTheProgramsOwnPages) {
  for (const char* label : {"main", "settings", "browser-toolbar-1"}) {
    // A tel link is allowed from each of the program's own pages and is answered back as sent.
    EXPECT_EQ(call(label, "open_external_url", {{"url", "tel:110"}}), R"("tel:110")") << label;
  }
  EXPECT_EQ(call("browser-content-1", "open_external_url", {{"url", "tel:110"}}), kNotLocalPageText);
  // An https URL is refused even from the launcher, so the three tel links are the only openings.
  EXPECT_EQ(call("main", "open_external_url", {{"url", "https://example.com/"}}), "只允许 mailto、tel 或 sms 外部协议");
  EXPECT_EQ(m_shell->opened().size(), 3u);
}

TEST_F(NavigationRows, ArgumentsAreDecodedBeforeTheCallerIsChecked) {
  // Both calls come from the content page yet get decoding errors: a number for url, and then no
  // url at all.
  EXPECT_TRUE(call("browser-content-1", "navigate_browser", {{"url", 5}})
                  .starts_with("invalid args `url` for command `navigate_browser`"));
  EXPECT_TRUE(call("browser-content-1", "open_external_url").starts_with("invalid args `url` for command `open_external_url`"));
}

}  // namespace
}  // namespace wispane::testing
