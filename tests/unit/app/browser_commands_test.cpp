/*
 * Drives the browser-window commands through the dispatcher on a fake app: each test invokes a
 * command as one page's label and reads that page's reply. SetUp installs invoke_handler as the
 * app's invoke hook, adds the browser and visibility state, an Asio runtime and a window-state
 * store in a fresh temporary folder, then creates the launcher window "main" and a hidden
 * "settings" window. Replies settle only after queued main-thread closures run, so call() keeps
 * pumping the queue.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/dispatcher.h"
#include "base/runtime/asio_runtime.h"
#include "browser/auto_hide.h"
#include "browser/registry.h"
#include "browser/window_state.h"
#include "support/fake_platform.h"

namespace wispane {
namespace {

namespace fs = std::filesystem;
using fake::FakeApp;
using fake::FakeReply;

// The browser-window task commands through the real dispatcher: a worker runs
// each body while this thread plays the main thread.
class BrowserCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the template has to be a writable array rather
    // than a string literal.
    char tmpl[] = "/tmp/wispane-browser-commands-XXXXXX";
    m_dir = ::mkdtemp(tmpl);
    m_app.hooks().invoke_handler = invoke_handler;
    m_app.emplace_state<BrowserManager>();
    m_app.emplace_state<VisibilityController>();
    m_app.manage<Runtime>(std::make_shared<AsioRuntime>());
    // The store starts with no records and keeps its file inside this test's folder, which
    // TearDown removes.
    m_app.manage<WindowStateStore>(
        std::make_shared<WindowStateStore>(m_dir / "window-state.json", WindowStateStore::Records{}));
    ASSERT_TRUE(m_app.create_window({.label = "main", .page_url = "index.html"}));
    ASSERT_TRUE(m_app.create_window({.label = "settings", .visible = false, .page_url = "index.html?view=settings"}));
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Serves the main thread until the page has its answer.
  std::shared_ptr<FakeReply> call(const std::string& label, const std::string& command,
                                  nlohmann::json args = nlohmann::json::object()) {
    auto reply = m_app.invoke(label, command, std::move(args));
    // At most 5000 rounds of about 1 ms each, so roughly five seconds; a reply still pending after
    // that is returned as is and fails the caller's state check.
    for (int i = 0; i < 5000 && reply->state() == FakeReply::State::Pending; ++i) {
      m_app.run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return reply;
  }

  fs::path m_dir;
  FakeApp m_app;
};

TEST_F(BrowserCommands, TheLauncherOpensABrowserWindow) {
  auto reply = call("main", "open_browser", {{"url", "HTTPS://Example.COM"}});
  ASSERT_EQ(reply->state(), FakeReply::State::Resolved) << reply->value();
  EXPECT_EQ(reply->value(),
            R"({"browserId":1,"windowLabel":"browser-window-1","toolbarLabel":"browser-toolbar-1",)"
            R"("contentLabel":"browser-content-1","url":"https://example.com/"})");
  EXPECT_EQ(reply->answers(), 1);
  EXPECT_TRUE(m_app.window("browser-window-1"));
}

TEST_F(BrowserCommands, OpenBrowserDecodesThenChecksTheCaller) {
  // A number where a string is expected fails argument decoding, so the refusal names the argument
  // and the command rather than the caller.
  auto wrong = call("main", "open_browser", {{"url", 5}});
  EXPECT_EQ(wrong->state(), FakeReply::State::Rejected);
  EXPECT_TRUE(wrong->value().starts_with("invalid args `url` for command `open_browser`")) << wrong->value();
  // "settings" is a local page but not the launcher, so it is refused here; the ftp address passes
  // the caller check and is refused for its scheme.
  EXPECT_EQ(call("settings", "open_browser", {{"url", "https://example.com/"}})->value(), "远程网页无权调用本地命令");
  EXPECT_EQ(call("main", "open_browser", {{"url", "ftp://example.com/"}})->value(), "只允许打开 HTTP 或 HTTPS 网页");
}

TEST_F(BrowserCommands, NewBrowserWithoutAnAddressOpensTheStartPageFromAnyOwnPage) {
  auto first = call("settings", "new_browser");
  ASSERT_EQ(first->state(), FakeReply::State::Resolved) << first->value();
  // Only the https scheme of the start page is checked, not its address.
  EXPECT_NE(first->value().find(R"("url":"https://)"), std::string::npos);
  // The new toolbar is one of the program's own pages too.
  auto second = call("browser-toolbar-1", "new_browser", {{"url", nullptr}});
  EXPECT_EQ(second->state(), FakeReply::State::Resolved) << second->value();
  EXPECT_EQ(call("browser-content-1", "new_browser")->value(), "调用来源不是应用本地界面");
}

TEST_F(BrowserCommands, ClearSiteDataIsForTheSettingsAndLauncher) {
  auto launcher = m_app.fake_webview("main");
  auto reply = m_app.invoke("settings", "clear_site_data");
  // The fake never finishes a data clearing by itself, so each round completes the launcher's
  // pending clearings with success, letting the command resolve.
  for (int i = 0; i < 5000 && reply->state() == FakeReply::State::Pending; ++i) {
    m_app.run_pending();
    launcher->complete_clear_data(ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(reply->state(), FakeReply::State::Resolved);
  EXPECT_EQ(reply->value(), "null");
  // Opens browser 1, so its toolbar label exists for the refusal below.
  ASSERT_TRUE(call("main", "new_browser")->state() == FakeReply::State::Resolved);
  EXPECT_EQ(call("browser-toolbar-1", "clear_site_data")->value(), "远程网页无权调用设置命令");
}

}  // namespace
}  // namespace wispane
