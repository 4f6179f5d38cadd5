#include "browser/factory.h"

#include <gtest/gtest.h>

#include <thread>

#include "browser/toolbar_commands.h"
#include "browser_fixture.h"

namespace wispane::testing {
namespace {

TEST(BrowsingUrl, KeepsOnlyWebAddressesInTheirNormalisedForm) {
  EXPECT_EQ(check_browsing_url("HTTPS://Example.COM").value().href(), "https://example.com/");
  EXPECT_EQ(check_browsing_url("http://127.0.0.1:8080/a?b#c").value().href(), "http://127.0.0.1:8080/a?b#c");
  for (const char* refused : {"ftp://example.com/", "mailto:a@example.com", "file:///etc/passwd", "about:blank",
                              "javascript:alert(1)", "data:text/html,x"})
    EXPECT_EQ(check_browsing_url(refused).error(), "只允许打开 HTTP 或 HTTPS 网页") << refused;
  for (const char* malformed : {"", "not an address", "http://", "https://exa mple.com/"})
    EXPECT_EQ(check_browsing_url(malformed).error(), "网址格式无效") << malformed;
}

TEST(OpenedBrowser, IsWrittenWithItsKeysInOrder) {
  EXPECT_EQ(encode_opened_browser({7, "browser-window-7", "browser-toolbar-7", "browser-content-7", "https://a.example/"}),
            R"({"browserId":7,"windowLabel":"browser-window-7","toolbarLabel":"browser-toolbar-7",)"
            R"("contentLabel":"browser-content-7","url":"https://a.example/"})");
}

using Factory = BrowserFixture;

TEST_F(Factory, BuildsANewWindowWithItsWebViewsRecordAndWatcher) {
  const BrowserOpenResult opened = open("HTTPS://Example.COM");
  EXPECT_EQ(opened, (BrowserOpenResult{1, "browser-window-1", "browser-toolbar-1", "browser-content-1",
                                       "https://example.com/"}));

  auto window = window_of(1);
  ASSERT_TRUE(window);
  const WindowSettings& settings = window->settings();
  EXPECT_EQ(settings.title, "Wispane");
  EXPECT_EQ(settings.inner_size, (LogicalSize{920, 620}));
  EXPECT_EQ(settings.min_inner_size, (LogicalSize{480, 320}));
  EXPECT_TRUE(settings.resizable);
  EXPECT_FALSE(settings.decorations);
  EXPECT_TRUE(settings.always_on_top);
  EXPECT_TRUE(settings.center);
  EXPECT_EQ(*window->outer_position(), (PhysicalPosition{500, 210}));

  // Added in this order, each then laid out for 920 × 620.
  std::vector<std::string> labels;
  for (auto& child : window->children()) labels.push_back(child->label());
  EXPECT_EQ(labels, (std::vector<std::string>{"browser-content-1", "browser-toolbar-1", "browser-resize-west-1",
                                              "browser-resize-east-1", "browser-resize-south-1"}));
  EXPECT_EQ(content_of(1)->kind(), WebViewKind::ContentPage);
  EXPECT_EQ(*content_of(1)->url(), "https://example.com/");
  EXPECT_EQ(*content_of(1)->position(), (LogicalPosition{0, 54}));
  EXPECT_EQ(*content_of(1)->size(), (LogicalSize{920, 566}));
  EXPECT_EQ(toolbar_of(1)->kind(), WebViewKind::LocalPage);
  EXPECT_TRUE(toolbar_of(1)->url()->ends_with("index.html?view=browser&browserId=1")) << *toolbar_of(1)->url();
  EXPECT_TRUE(m_app.fake_webview("browser-resize-south-1")->url()->ends_with(
      "index.html?view=resize&browserId=1&direction=south"));
  EXPECT_EQ(*m_app.fake_webview("browser-resize-east-1")->position(), (LogicalPosition{914, 6}));
  // Only the borders are drawn as nothing; the collapsed toolbar covers what is below it.
  std::vector<std::string> invisible;
  for (auto& child : window->children())
    if (m_app.fake_webview(child->label())->invisible()) invisible.push_back(child->label());
  EXPECT_EQ(invisible, (std::vector<std::string>{"browser-resize-west-1", "browser-resize-east-1",
                                                 "browser-resize-south-1"}));
  EXPECT_FALSE(toolbar_of(1)->see_through());
  // The toolbar will show the page through, from its first time on.
  EXPECT_TRUE(toolbar_of(1)->shows_through());
  EXPECT_FALSE(m_app.fake_webview("browser-resize-south-1")->shows_through());

  const BrowserEntry entry = entry_of(1);
  EXPECT_EQ(entry.url, "https://example.com/");
  EXPECT_FALSE(entry.loading);
  EXPECT_FALSE(entry.toolbar_expanded);

  WindowRecord expected;
  expected.id = 1;
  expected.url = "https://example.com/";
  expected.x = 500;
  expected.y = 210;
  expected.width = 920;
  expected.height = 620;
  EXPECT_EQ(find_window_state(*m_states, 1).value(), expected);
  EXPECT_EQ(ids_in_state_file(), std::vector<std::uint64_t>{1});

  EXPECT_EQ(visibility().last_active_browser.load(), 1u);
  EXPECT_FALSE((*visibility().pointer_entered.lock())->at(1));
}

TEST_F(Factory, OpensTheStartPageWithoutAnAddress) {
  auto opened = create_browser_on_main_thread(m_app, std::nullopt);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->url, std::string(default_start_url));
  EXPECT_TRUE(opened->url.starts_with("https://"));
}

// The page loads with the credentials the user typed; the launcher's answer,
// the registry and the saved record keep the address without the password.
TEST_F(Factory, AnAddressWithAPasswordLoadsWithItAndIsKeptWithout) {
  auto opened = create_browser_on_main_thread(m_app, "http://user:secret@example.com/p");
  ASSERT_TRUE(opened);
  EXPECT_EQ(*content_of(1)->url(), "http://user:secret@example.com/p");
  EXPECT_EQ(opened->url, "http://user@example.com/p");
  EXPECT_EQ(entry_of(1).url, "http://user@example.com/p");
  EXPECT_EQ(find_window_state(*m_states, 1)->url, "http://user@example.com/p");
  EXPECT_EQ(read_file(state_path()).value().find("secret"), std::string::npos);
}

TEST_F(Factory, RefusesBadAddressesWithoutTakingAnId) {
  EXPECT_EQ(create_browser_on_main_thread(m_app, "ftp://example.com/").error(), "只允许打开 HTTP 或 HTTPS 网页");
  EXPECT_EQ(create_browser_on_main_thread(m_app, "::").error(), "网址格式无效");
  EXPECT_EQ(manager().next_browser_id().load(), 1u);
}

TEST_F(Factory, RefusesASixthWindowAndSkipsItsId) {
  for (int i = 0; i < 5; ++i) open();
  EXPECT_EQ(create_browser_on_main_thread(m_app, "https://example.com/").error(), "最多只能同时打开 5 个浏览窗口");
  EXPECT_FALSE(m_app.window("browser-window-6"));
  ASSERT_TRUE(close_browser_window(m_app, 2));
  EXPECT_EQ(open().browser_id, 7u);
}

TEST_F(Factory, RestoresASavedWindowWithoutWritingItsRecord) {
  WindowRecord saved;
  saved.id = 4;
  saved.url = "https://example.org/page";
  saved.x = -300;
  saved.y = 40;
  saved.width = 700;
  saved.height = 500;
  saved.opacity = 0.05;  // below the floor: applied as 0.1
  saved.zoom = 1.5;
  saved.always_on_top = false;
  saved.hide_mode = HideMode::leave;
  const BrowserLabels labels = reserve_browser_id(manager(), 4).value();
  auto record = build_browser_window(m_app, labels, check_browsing_url(saved.url).value(), &saved);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*record, saved);
  EXPECT_FALSE(fs::exists(state_path()));
  EXPECT_FALSE(find_window_state(*m_states, 4));  // the restore stores it itself

  auto window = window_of(4);
  EXPECT_FALSE(window->settings().always_on_top);
  EXPECT_EQ(*window->inner_size(), (PhysicalSize{700, 500}));
  EXPECT_EQ(*window->outer_position(), (PhysicalPosition{-300, 40}));
  EXPECT_EQ(*content_of(4)->size(), (LogicalSize{700, 446}));
  EXPECT_EQ(*content_of(4)->zoom(), 1.5);
  EXPECT_TRUE(content_of(4)->background_transparent());
  EXPECT_EQ(content_of(4)->scripts().back(),
            "document.documentElement.style.setProperty('opacity','0.1','important')");
}

// Each failure of a new window's build leaves no trace: no registry entry or
// reservation, no record in memory or in the file, no window; the id stays
// consumed. A web view that cannot be added is provoked by another window
// holding its label already.
TEST_F(Factory, CleansUpEveryFailedBuild) {
  struct FailureCase {
    const char* name;
    std::function<void(std::uint64_t id)> inject;
    std::string error;  // empty: only that it fails
  };
  auto occupy = [&](std::string label) {
    auto blocker = m_app.create_window({.label = "blocker"}).value();
    ASSERT_TRUE(blocker->add_child({.label = label}, {}, {1, 1}));
  };
  const FailureCase cases[] = {
      {"window", [&](std::uint64_t) { m_app.failures().fail_next("create_window", "窗口创建失败"); }, "窗口创建失败"},
      {"record write", [&](std::uint64_t) { break_state_folder(); }, ""},
      {"content web view", [&](std::uint64_t id) { occupy(make_browser_labels(id).content_label); },
       "标签已被使用：browser-content-3"},
      {"toolbar web view", [&](std::uint64_t id) { occupy(make_browser_labels(id).toolbar_label); },
       "标签已被使用：browser-toolbar-4"},
      {"east border", [&](std::uint64_t id) { occupy(make_browser_labels(id).resize_east_label); },
       "标签已被使用：browser-resize-east-5"},
  };
  std::uint64_t id = 1;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject(id);
    auto refused = create_browser_on_main_thread(m_app, "https://example.com/");
    ASSERT_FALSE(refused);
    if (!c.error.empty()) {
      EXPECT_EQ(refused.error(), c.error);
    }
    EXPECT_FALSE(m_app.window(make_browser_labels(id).window_label));
    EXPECT_FALSE(is_live(id));
    EXPECT_TRUE((*lock_browser_registry(manager()))->reserved_ids.empty());
    EXPECT_FALSE(find_window_state(*m_states, id));
    EXPECT_TRUE(ids_in_state_file().empty());
    if (auto blocker = m_app.window("blocker")) {
      ASSERT_TRUE(blocker->destroy());
    }
    repair_state_folder();
    ++id;
  }
  EXPECT_EQ(manager().next_browser_id().load(), id);
  EXPECT_EQ(open().browser_id, id);
}

TEST_F(Factory, FailsWhenTheReservationVanished) {
  const BrowserLabels labels = make_browser_labels(9);
  auto built = build_browser_window(m_app, labels, check_browsing_url("https://example.com/").value());
  EXPECT_EQ(built.error(), "浏览窗口预留记录不存在");
  EXPECT_TRUE(m_app.window(labels.window_label));  // left for the caller's clean-up
}

TEST_F(Factory, AToolbarPageThatLoadsAgainIsFoldedAndHoldsNoInteraction) {
  open("https://a.example/");
  const BrowserLabels labels = make_browser_labels(1);
  const auto toolbar_height = [&] { return toolbar_of(1)->size()->height; };
  ASSERT_TRUE(set_browser_toolbar_expanded(m_app, labels, true));
  ASSERT_TRUE(set_browser_interaction_active(m_app, labels, "menu", true));
  ASSERT_GT(toolbar_height(), kToolbarHeight);

  // Its process ended with the menu open: the new page starts folded.
  toolbar_of(1)->emit_page_load(PageLoadKind::Started, "wispane://localhost/index.html?view=browser&browserId=1");
  EXPECT_EQ(toolbar_height(), kToolbarHeight);
  EXPECT_FALSE(entry_of(1).toolbar_expanded);
  EXPECT_FALSE((*visibility().interaction_sources.lock())->contains(1)) << "auto-hide waits for nothing";

  // What the new page tells then counts as ever.
  ASSERT_TRUE(set_browser_toolbar_expanded(m_app, labels, true));
  EXPECT_GT(toolbar_height(), kToolbarHeight);
  toolbar_of(1)->emit_page_load(PageLoadKind::Finished, "wispane://localhost/index.html?view=browser&browserId=1");
  EXPECT_GT(toolbar_height(), kToolbarHeight) << "a finished load folds nothing";
}

TEST_F(Factory, LaysOutInLogicalPixelsOnAScaledMonitor) {
  open();
  const BrowserLabels labels = make_browser_labels(1);
  auto window = window_of(1);
  ASSERT_TRUE(layout_browser_children(m_app, labels, *window, PhysicalSize{1840, 1240}, ToolbarState::Collapsed));
  EXPECT_EQ(*content_of(1)->size(), (LogicalSize{1840, 1186}));
}

// open_browser_window waits on a worker for the main thread's one reply.
TEST_F(Factory, OpensFromAWorkerThroughTheMainThread) {
  Result<BrowserOpenResult> opened = Error{"pending"};
  std::thread worker([&] { opened = open_browser_window(m_app, std::string("https://example.com/x")); });
  while (m_app.pending() == 0) std::this_thread::yield();
  m_app.run_pending();
  worker.join();
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->url, "https://example.com/x");
  EXPECT_TRUE(window_of(1));
}

// The creation builds windows, which belong to the main thread: started on any
// other, it stops the program in every build type.
TEST(FactoryDeathTest, CreatingOffTheMainThreadStopsTheProgram) {
  fake::FakeApp app;
  EXPECT_DEATH(std::thread([&] { (void)create_browser_on_main_thread(app, std::nullopt); }).join(),
               "check failed: create_browser_on_main_thread runs on the main thread");
}

TEST_F(Factory, ReportsAClosureThatNeverRanOrCouldNotBePosted) {
  Result<BrowserOpenResult> dropped = Error{"pending"};
  std::thread worker([&] { dropped = open_browser_window(m_app, std::nullopt); });
  while (m_app.pending() == 0) std::this_thread::yield();
  m_app.end_loop();
  worker.join();
  EXPECT_EQ(dropped.error(), "主线程未返回浏览窗口创建结果");

  Result<BrowserOpenResult> refused = Error{"pending"};
  std::thread([&] { refused = open_browser_window(m_app, std::nullopt); }).join();
  EXPECT_EQ(refused.error(), kMainThreadGoneText);
  EXPECT_EQ(manager().next_browser_id().load(), 1u);
}

}  // namespace
}  // namespace wispane::testing
