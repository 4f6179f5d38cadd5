#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/runtime/asio_runtime.h"
#include "base/runtime/channel.h"
#include "base/runtime/manual_runtime.h"
#include "base/runtime/serial_queue.h"

namespace wispane {
namespace {
using namespace std::chrono_literals;

// Generous bound for "it happens": a real failure hangs, a slow machine does not fail.
constexpr auto kEventually = 10s;

TEST(Task, HoldsMoveOnlyClosures) {
  auto owned = std::make_unique<int>(7);
  int seen = 0;
  Task task([owned = std::move(owned), &seen] { seen = *owned; });
  Task moved = std::move(task);
  EXPECT_FALSE(task);  // NOLINT(bugprone-use-after-move)
  moved();
  EXPECT_EQ(seen, 7);
}

TEST(OneShot, DeliversTheReplyOrReportsADroppedSender) {
  {
    auto [tx, rx] = make_oneshot<std::string>();
    std::thread t([tx = std::move(tx)]() mutable { EXPECT_TRUE(tx.send("done")); });
    EXPECT_EQ(rx.receive(), "done");
    t.join();
  }
  {
    // A closure that is discarded unrun drops its sender: the waiter wakes with nothing.
    auto [tx, rx] = make_oneshot<int>();
    std::thread t([tx = std::move(tx)]() mutable { (void)tx; });
    EXPECT_EQ(rx.receive(), std::nullopt);
    t.join();
  }
  {
    // A reply after the waiter has gone is dropped.
    auto [tx, rx] = make_oneshot<int>();
    { auto gone = std::move(rx); }
    EXPECT_FALSE(tx.send(1));
  }
}

TEST(Channel, TwoSendersOneMessageAndADeadline) {
  {
    auto [first, rx] = make_channel<std::string>(1);
    Sender<std::string> second = first;
    EXPECT_TRUE(second.send("error"));
    EXPECT_FALSE(first.send("late"));  // full: at most one message
    EXPECT_EQ(rx.receive_for(kEventually), "error");
  }
  {
    // Every sender dropped without sending ends the wait before the deadline.
    auto [first, rx] = make_channel<int>(1);
    Sender<int> second = first;
    std::thread t([a = std::move(first), b = std::move(second)]() mutable {
      std::this_thread::sleep_for(5ms);
      Sender<int> drop_a = std::move(a);
      Sender<int> drop_b = std::move(b);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.receive_for(kEventually), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kEventually);
    t.join();
  }
  {
    // The deadline passes while a sender still lives.
    auto [tx, rx] = make_channel<int>(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.receive_for(20ms), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  }
}

TEST(AsioRuntime, SpawnsSleepsAndRunsBlockingWaitsApart) {
  AsioRuntime runtime(AsioRuntime::Threads{.workers = 2, .blocking = 1});
  std::promise<std::thread::id> spawned;
  runtime.spawn([&] { spawned.set_value(std::this_thread::get_id()); });
  auto spawned_on = spawned.get_future();
  ASSERT_EQ(spawned_on.wait_for(kEventually), std::future_status::ready);
  EXPECT_NE(spawned_on.get(), std::this_thread::get_id());

  auto start = std::chrono::steady_clock::now();
  std::promise<std::chrono::steady_clock::time_point> woke;
  runtime.spawn_after(30ms, [&] { woke.set_value(std::chrono::steady_clock::now()); });
  auto woke_at = woke.get_future();
  ASSERT_EQ(woke_at.wait_for(kEventually), std::future_status::ready);
  EXPECT_GE(woke_at.get() - start, 30ms);

  // A wait on the blocking thread is answered by a task on a worker: the two
  // pools are apart, so a blocking wait never holds up the workers.
  auto [tx, rx] = make_channel<int>(1);
  std::thread waiter([&, rx = std::move(rx)]() mutable {
    Result<int> got = runtime.run_blocking([rx = std::move(rx)]() mutable { return rx.receive().value_or(-1); });
    EXPECT_EQ(got.value(), 42);
  });
  runtime.spawn_after(10ms, [tx = tx] { tx.send(42); });
  waiter.join();
}

TEST(AsioRuntime, RunBlockingReportsAFailedTask) {
  AsioRuntime runtime;
  Result<int> failed = runtime.run_blocking([]() -> int { throw std::runtime_error("disk gone"); });
  EXPECT_EQ(failed.error(), "disk gone");
  // A failed spawned task leaves the pool working.
  runtime.spawn([] { throw std::runtime_error("ignored"); });
  EXPECT_EQ(runtime.run_blocking([] { return 5; }).value(), 5);
}

TEST(AsioRuntime, ShutdownDropsSleepingTasksAndWakesTheirWaiters) {
  auto [tx, rx] = make_oneshot<int>();
  std::atomic<bool> ran{false};
  {
    AsioRuntime runtime;
    runtime.spawn_after(1h, [&ran, tx = std::move(tx)]() mutable {
      ran = true;
      tx.send(1);
    });
  }
  EXPECT_EQ(rx.receive(), std::nullopt);
  EXPECT_FALSE(ran);
}

TEST(ManualRuntime, RunsTasksInDueOrderAsTheClockMoves) {
  ManualClock clock;
  ManualRuntime runtime(clock);
  std::vector<std::string> order;
  runtime.spawn_after(250ms, [&] { order.push_back("b@" + std::to_string(clock.now() / 1ms)); });
  runtime.spawn_after(100ms, [&] {
    order.push_back("a@" + std::to_string(clock.now() / 1ms));
    // A task spawned by a task sleeps from the time it was spawned.
    runtime.spawn_after(100ms, [&] { order.push_back("c@" + std::to_string(clock.now() / 1ms)); });
  });
  runtime.spawn([&] { order.push_back("now"); });
  EXPECT_EQ(runtime.advance(199ms), 2u);
  EXPECT_EQ(runtime.pending(), 2u);
  EXPECT_EQ(runtime.advance(1s), 2u);
  EXPECT_EQ(clock.now(), 1199ms);
  EXPECT_EQ(order, (std::vector<std::string>{"now", "a@100", "c@200", "b@250"}));
}

TEST(SerialQueue, RunsTasksOneAtATimeInTheOrderPostedOnAPool) {
  AsioRuntime runtime;
  SerialQueue queue;
  std::vector<int> order;  // touched by one task at a time, or the check below fails
  std::atomic<int> running{0}, most{0};
  for (int i = 0; i < 200; ++i) {
    queue.post(runtime, Task([&, i] {
      struct Leaving {
        std::atomic<int>& count;
        ~Leaving() { --count; }
      } leaving{running};
      most = std::max(most.load(), ++running);
      if (i == 3) throw std::runtime_error("a failed task ends alone");
      order.push_back(i);
      if (i % 50 == 0) std::this_thread::sleep_for(1ms);
    }));
  }
  ASSERT_TRUE(queue.wait_idle(kEventually));
  EXPECT_EQ(most.load(), 1);
  std::vector<int> expected;
  for (int i = 0; i < 200; ++i)
    if (i != 3) expected.push_back(i);
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace wispane
