/*
 * Tests FakeApp's main-thread dispatch and its typed state registry. run_on_main runs at once on
 * the test thread but is only queued when called from another thread, until run_pending drains the
 * queue. call_on_main blocks the calling worker until the main thread runs the closure, or fails
 * once the loop has ended. State is registered once per type and is then looked up by type.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/fake_platform.h"

namespace wispane {
namespace {

using fake::FakeApp;

TEST(MainThread, RunOnMainIsInlineOnTheMainThreadAndQueuedElsewhere) {
  FakeApp app;
  int ran = 0;
  ASSERT_TRUE(app.run_on_main([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  // From a worker thread the closure is only queued, so ran stays 1 until run_pending runs it and
  // reports one closure run.
  std::thread([&] { ASSERT_TRUE(app.run_on_main([&] { ++ran; })); }).join();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(app.run_pending(), 1u);
  EXPECT_EQ(ran, 2);
}

TEST(MainThread, CallOnMainWaitsForTheResultFromAWorker) {
  FakeApp app;
  std::atomic<bool> done{false};
  Result<int> answer = Error{"unset"};
  std::thread worker([&] {
    answer = app.call_on_main([&]() -> Result<int> { return app.is_main_thread() ? 42 : -1; });
    done = true;
  });
  while (!done) app.run_pending();
  worker.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, 42);
  // On the main thread it runs inline; a plain value becomes a Result.
  Result<int> inline_answer = app.call_on_main([] { return 7; });
  EXPECT_EQ(*inline_answer, 7);
}

TEST(MainThread, CallOnMainFailsWhenTheLoopDropsTheClosure) {
  FakeApp app;
  Status answer;
  std::thread worker([&] { answer = app.call_on_main([] {}); });
  while (app.pending() == 0) std::this_thread::yield();
  app.end_loop();
  worker.join();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), kMainThreadGoneText);
  // Once the loop is gone nothing can be posted.
  Status late;
  // After end_loop a post fails at once instead of blocking.
  std::thread([&] { late = app.call_on_main([] {}); }).join();
  EXPECT_EQ(late.error(), kMainThreadGoneText);
}

struct Counter {
  int value = 0;
};

TEST(StateRegistry, RegistersEachTypeOnceAndFindsItByType) {
  FakeApp app;
  EXPECT_EQ(app.try_state<Counter>(), nullptr);
  EXPECT_TRUE(app.emplace_state<Counter>(Counter{3}));
  // The first registration wins: a second one for the same type is refused and the stored value
  // stays 3.
  EXPECT_FALSE(app.manage(std::make_shared<Counter>(Counter{9})));
  EXPECT_EQ(app.state<Counter>().value, 3);
}

TEST(StateRegistryDeathTest, LookupBeforeRegistrationStopsTheProgram) {
  FakeApp app;
  // Asking for an unregistered type ends the process with this message.
  EXPECT_DEATH(app.state<Counter>(), "state\\(\\) called before manage\\(\\)");
}

}  // namespace
}  // namespace wispane
