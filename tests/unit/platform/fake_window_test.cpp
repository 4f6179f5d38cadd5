/*
 * Tests the in-memory platform double that stands in for real windows and web views. Each test
 * builds a FakeApp, makes windows through the same calls the program uses, and checks their state
 * through the public Window and WebView handles. The fake side, reached through fake_window and
 * fake_webview, is used to inject failures, request a close or finish a pending clear. Hooks
 * passed at construction observe window and run events as the fake raises them.
 */
#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace wispane {
namespace {

using fake::FakeApp;

// Builds a monitor whose frame starts at x on the top edge and whose work area is the frame less
// 40 pixels at the bottom. For example, monitor(1920, 1280, 1024) gets the work area {1920, 0,
// 1280, 984}.
Monitor monitor(int32_t x, uint32_t w, uint32_t h, double scale = 1.0) {
  return Monitor{"m", {x, 0}, {w, h}, {x, 0, w, h - 40}, scale};
}

TEST(FakeWindow, CreationAppliesSettingsAndCentresOnThePrimaryWorkArea) {
  FakeApp app;
  // The second argument picks the 2.0-scale monitor as primary, so sizes and centring below use
  // its scale and work area.
  app.set_monitors({monitor(0, 1920, 1080), monitor(1920, 1280, 1024, 2.0)}, 1);
  WindowSettings s;
  s.label = "w";
  s.inner_size = {400, 300};
  s.min_inner_size = LogicalSize{200, 100};
  s.center = true;
  s.visible = false;
  s.always_on_top = true;
  auto w = app.create_window(s).value();
  // Logical 400 × 300 at scale 2.0 gives 800 × 600 physical pixels.
  EXPECT_EQ(*w->inner_size(), (PhysicalSize{800, 600}));
  EXPECT_EQ(*w->scale_factor(), 2.0);
  // Centred in the primary work area {1920, 0, 1280, 984}: x = 1920 + (1280 − 800) / 2 = 2160 and
  // y = (984 − 600) / 2 = 192.
  EXPECT_EQ(*w->outer_position(), (PhysicalPosition{1920 + 240, 192}));
  EXPECT_FALSE(*w->is_visible());
  EXPECT_TRUE(*w->is_always_on_top());
  // The minimum size holds against a smaller request.
  ASSERT_TRUE(w->set_inner_size({10, 10}));
  // The logical minimum 200 × 100 at scale 2.0 clamps the 10 × 10 request to 400 × 200.
  EXPECT_EQ(*w->inner_size(), (PhysicalSize{400, 200}));
  // A second window with a label already in use is refused, and the refusal text names the label.
  EXPECT_EQ(app.create_window(s).error(), "标签已被使用：w");
}

TEST(FakeWindow, InjectedFailuresHitTheNextCallOnly) {
  FakeApp app;
  WindowSettings s;
  s.label = "w";
  auto w = app.create_window(s).value();
  // The failure is armed for the named call only; the next set_outer_position gets "boom", and the
  // one after it runs normally.
  app.fake_window("w")->failures().fail_next("set_outer_position", "boom");
  EXPECT_EQ(w->set_outer_position({5, 5}).error(), "boom");
  EXPECT_TRUE(w->set_outer_position({5, 5}));
  // The failed call left no trace, since the position is the one the successful call set.
  EXPECT_EQ(*w->outer_position(), (PhysicalPosition{5, 5}));
}

TEST(FakeWindow, CloseRequestCanBePreventedAndTheLastWindowAsksToExit) {
  AppHooks hooks;
  std::vector<WindowEventKind> seen;
  hooks.on_window_event = [&](App&, Window&, WindowEvent& e) {
    seen.push_back(e.kind);
    // Preventing the close here is what makes request_close answer false below.
    if (e.kind == WindowEventKind::CloseRequested) e.prevent_close();
  };
  int exit_requests_without_code = 0;
  hooks.on_run_event = [&](App&, RunEvent& e) {
    // Only exit requests without a code are counted and prevented; the later app.exit(0) carries a
    // code and so passes.
    if (e.kind == RunEventKind::ExitRequested && !e.exit_code) {
      ++exit_requests_without_code;
      e.prevent_exit();
    }
  };
  FakeApp app({}, hooks);
  WindowSettings s;
  s.label = "w";
  auto w = app.create_window(s).value();
  WebViewSettings child{"c", "https://example.com/", WebViewKind::ContentPage, {}};
  auto view = w->add_child(child, {0, 54}, {10, 10}).value();
  // The hook prevented the close, so the window stays open and visible.
  EXPECT_FALSE(app.fake_window("w")->request_close());
  EXPECT_TRUE(*w->is_visible());
  // Destroying goes around the close request, so the hook sees Destroyed after the earlier
  // CloseRequested and cannot stop it.
  ASSERT_TRUE(w->destroy());
  EXPECT_EQ(seen, (std::vector<WindowEventKind>{WindowEventKind::CloseRequested, WindowEventKind::Destroyed}));
  EXPECT_EQ(app.window("w"), nullptr);
  // The child view is removed with its window, and its handle then answers with an error instead
  // of a URL.
  EXPECT_EQ(app.webview("c"), nullptr);
  EXPECT_EQ(view->url().error(), "WebView 已关闭");
  EXPECT_EQ(w->show().error(), "窗口已关闭");
  // Destroying the last window raised exactly one exit request without a code, which the hook
  // prevented, so no exit code is set yet.
  EXPECT_EQ(exit_requests_without_code, 1);
  EXPECT_FALSE(app.exit_code());
  ASSERT_TRUE(app.exit(0));
  EXPECT_EQ(app.exit_code(), 0);
}

TEST(FakeWebView, HistoryZoomScriptsAndClearing) {
  FakeApp app;
  WindowSettings s;
  s.label = "w";
  auto w = app.create_window(s).value();
  auto view = w->add_child({"c", "https://a.test/", WebViewKind::ContentPage, {}}, {0, 0}, {1, 1}).value();
  auto fake = app.fake_webview("c");
  EXPECT_FALSE(*view->can_go_back());
  ASSERT_TRUE(view->navigate("https://b.test/"));
  // After navigating from a to b, going back returns to a and leaves b ahead, so can_go_forward
  // becomes true.
  ASSERT_TRUE(view->go_back());
  EXPECT_EQ(*view->url(), "https://a.test/");
  EXPECT_TRUE(*view->can_go_forward());
  ASSERT_TRUE(view->set_zoom(1.5));
  EXPECT_EQ(*view->zoom(), 1.5);
  ASSERT_TRUE(view->eval("1+1"));
  EXPECT_EQ(fake->scripts(), std::vector<std::string>{"1+1"});
  // Starts as an error so the check below shows that the callback actually ran with ok().
  Status cleared = Error{"not yet"};
  ASSERT_TRUE(view->clear_all_browsing_data([&](Status s) { cleared = s; }));
  // Clearing stays pending until the fake completes it; the answer 1 is the one waiting request
  // that was finished.
  EXPECT_EQ(fake->complete_clear_data(ok()), 1u);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(app.webviews().size(), 1u);
}

}  // namespace
}  // namespace wispane
