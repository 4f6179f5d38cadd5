/*
 * Checks three view operations: applying content opacity, moving through page history and clearing
 * site data. Opacity is clamped into 0.1 to 1, written in its shortest decimal form and applied by
 * a script on the page, or drawn by the view itself with the page held at 1; a failing eval or
 * view-opacity step returns its error text unchanged. Site data is cleared by clear_site_data on a
 * worker thread while the test thread runs the fake app's pending work and completes the fake
 * clear. The later cases cover a clear that fails to start, one that gets no answer in time and
 * one whose main-thread loop has ended.
 */
#include "browser/webview_ops.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browser_fixture.h"

namespace wispane::testing {
namespace {

using namespace std::chrono_literals;

TEST(ContentOpacity, IsClampedAndWrittenInItsShortestForm) {
  fake::FakeApp app;
  auto window = app.create_window({.label = "w"}).value();
  auto view = window->add_child({.label = "v", .url = "https://a.example/", .kind = WebViewKind::ContentPage}, {},
                                {10, 10});
  auto& fake_view = *app.fake_webview("v");
  // Examples: 0.05 is raised to 0.1, 1.5 lowered to 1, 1.0 written as "1" with no trailing zero,
  // and 0.3333333333333333 kept at full precision.
  const std::pair<double, const char*> cases[] = {{0.05, "0.1"}, {1.5, "1"}, {0.55, "0.55"}, {1.0, "1"},
                                                  {0.1, "0.1"},  {0.3333333333333333, "0.3333333333333333"}};
  for (const auto& [given, written] : cases) {
    auto applied = apply_content_opacity(fake_view, given);
    ASSERT_TRUE(applied);
    EXPECT_EQ(format_opacity(*applied), written);
    EXPECT_EQ(fake_view.scripts().back(),
              std::string("document.documentElement.style.setProperty('opacity','") + written + "','important')");
  }
  EXPECT_TRUE(fake_view.background_transparent());

  // fail_next fails only the next call of that name, so each apply below meets exactly one
  // failure.
  fake_view.failures().fail_next("eval", "脚本失败");
  EXPECT_EQ(apply_content_opacity(fake_view, 0.5).error(), "脚本失败");
  fake_view.failures().fail_next("set_view_opacity", "视图失败");
  EXPECT_EQ(apply_content_opacity(fake_view, 0.5).error(), "视图失败");
}

// A view that draws the opacity itself gets the clamped value; the page is
// held at 1, so that the two never multiply.
TEST(ContentOpacity, AViewThatDrawsItItselfHoldsThePageAtOne) {
  fake::FakeApp app;
  auto window = app.create_window({.label = "w"}).value();
  ASSERT_TRUE(window->add_child({.label = "v", .url = "https://a.example/", .kind = WebViewKind::ContentPage}, {},
                                {10, 10}));
  auto& view = *app.fake_webview("v");
  // In this mode the view gets the clamped value, for example 0.05 becomes 0.1, while the injected
  // script always sets the page to '1'.
  view.draw_opacity_in_view(true);
  for (const auto& [given, drawn] : {std::pair{0.05, 0.1}, {0.55, 0.55}, {1.5, 1.0}}) {
    EXPECT_EQ(*apply_content_opacity(view, given), drawn);
    EXPECT_EQ(view.view_opacity(), drawn);
    EXPECT_EQ(view.scripts().back(), "document.documentElement.style.setProperty('opacity','1','important')");
  }
  EXPECT_TRUE(view.background_transparent());
}

TEST(PageHistory, MovesOnlyWhereThereIsAPage) {
  fake::FakeApp app;
  auto window = app.create_window({.label = "w"}).value();
  ASSERT_TRUE(window->add_child({.label = "v", .url = "https://a.example/"}, {}, {10, 10}));
  auto& view = *app.fake_webview("v");
  // With no earlier page, going back answers false and leaves the address where it was.
  EXPECT_FALSE(*navigate_history(view, HistoryDirection::Back));
  EXPECT_EQ(*view.url(), "https://a.example/");
  ASSERT_TRUE(view.navigate("https://b.example/"));
  EXPECT_TRUE(*navigate_history(view, HistoryDirection::Back));
  EXPECT_EQ(*view.url(), "https://a.example/");
  EXPECT_TRUE(*navigate_history(view, HistoryDirection::Forward));
  // After going forward once there is no later page, so another forward answers false.
  EXPECT_FALSE(*navigate_history(view, HistoryDirection::Forward));
  view.failures().fail_next("can_go_back", "历史不可用");
  EXPECT_EQ(navigate_history(view, HistoryDirection::Back).error(), "历史不可用");
}

class SiteData : public BrowserFixture {
 protected:
  // Runs clear_site_data on a worker while this thread serves the main thread
  // with `serve` until the worker has answered.
  Status clear(std::function<void()> serve, std::chrono::steady_clock::duration deadline = 30s) {
    // `outcome` is written by the worker and read only after join; `done` is atomic so the loop
    // sees the worker finish.
    std::optional<Status> outcome;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      outcome = clear_site_data(m_app, deadline);
      done = true;
    });
    while (!done) {
      // run_pending runs work queued for the main thread, then `serve` answers whatever clear
      // request it produced; the loop repeats until the worker returns.
      m_app.run_pending();
      serve();
      std::this_thread::sleep_for(1ms);
    }
    worker.join();
    return *outcome;
  }
};

TEST_F(SiteData, ClearsThroughAContentWebViewElseTheLauncher) {
  // No web view exists yet, so clearing fails without any clear request being made.
  EXPECT_EQ(clear([] {}).error(), "没有可用的 WebView 数据存储");

  ASSERT_TRUE(m_app.create_window({.label = "main", .page_url = "index.html"}));
  auto launcher = m_app.fake_webview("main");
  // Only the launcher window exists, so the clear goes through its web view.
  EXPECT_TRUE(clear([&] { launcher->complete_clear_data(ok()); }));

  open();
  auto content = content_of(1);
  EXPECT_TRUE(clear([&] { content->complete_clear_data(ok()); }));
  // Once a content web view exists the clear uses it, and the launcher receives no request.
  EXPECT_EQ(launcher->pending_clear_data(), 0u);

  EXPECT_EQ(clear([&] { content->complete_clear_data(Error{"清除失败"}); }).error(), "清除失败");
}

TEST_F(SiteData, AnswersAClearingThatCannotStartOrNeverEnds) {
  open();
  auto content = content_of(1);
  content->failures().fail_next("clear_all_browsing_data", "无法清除");
  // The clear fails to start, so the error comes back without any answer being served.
  EXPECT_EQ(clear([] {}).error(), "无法清除");

  // No answer in time; a late answer goes nowhere.
  EXPECT_EQ(clear([] {}, 20ms).error(), "等待系统清除站点数据超时");
  EXPECT_EQ(content->complete_clear_data(ok()), 1u);
}

TEST_F(SiteData, AClosureDroppedByTheLoopClosesTheChannel) {
  open();
  // With the loop ended, work sent to the main thread is dropped, so the call fails with
  // kMainThreadGoneText; it is called directly because there is nothing to serve.
  m_app.end_loop();
  EXPECT_EQ(clear_site_data(m_app).error(), kMainThreadGoneText);
}

TEST(ClearWait, AnswersTimeOutWhenEverySenderWentWithoutSending) {
  auto [sender, receiver] = make_channel<Status>(1);
  { auto gone = std::move(sender); }
  EXPECT_EQ(wait_clear_site_data(receiver, 30s).error(), "等待系统清除站点数据超时");
}

}  // namespace
}  // namespace wispane::testing
