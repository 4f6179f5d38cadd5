/*
 * Tests Result, the TRY macro and Guarded. Result<T> holds a value or an error text. TRY returns
 * the first error from the enclosing function, otherwise it gives the value, and asking for the
 * half a Result does not hold stops the program. Guarded<T> pairs a value with a lock. A holder
 * that leaves by exception poisons it, and every later lock() then fails with the text given at
 * construction.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "base/guarded.h"
#include "base/result.h"

namespace wispane {
namespace {

Result<int> parse_positive(int v) {
  if (v <= 0) return Error{"not positive"};
  return v;
}

Result<int> doubled(int v) {
  // A non-positive input returns its error from doubled here, before the multiplication.
  int x = TRY(parse_positive(v));
  return x * 2;
}

Status check_both(int a, int b) {
  // In a Status function TRY discards the value and only passes on the error. check_both(1, 0)
  // fails at b.
  TRY(parse_positive(a));
  TRY(parse_positive(b));
  return ok();
}

TEST(Result, TryPropagatesTheFirstErrorAndYieldsTheValue) {
  EXPECT_EQ(doubled(4).value(), 8);
  Result<int> failed = doubled(-1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "not positive");
  EXPECT_TRUE(check_both(1, 2).has_value());
  EXPECT_EQ(check_both(1, 0).error(), "not positive");
  EXPECT_EQ(Result<int>(Error{"x"}).value_or(7), 7);
}

// Asking for the half a Result does not hold is a programming error that stops
// the program in every build type, naming the error it found instead.
TEST(ResultDeathTest, AskingForTheMissingHalfStopsTheProgram) {
  EXPECT_DEATH((void)doubled(-1).value(), "check failed: value\\(\\) of an error: not positive");
  EXPECT_DEATH((void)*doubled(-1), "value\\(\\) of an error: not positive");
  EXPECT_DEATH(check_both(0, 1).value(), "value\\(\\) of an error: not positive");
  EXPECT_DEATH((void)doubled(1).error(), "check failed: error\\(\\) of a value");
  EXPECT_DEATH((void)check_both(1, 1).error(), "error\\(\\) of a value");
}

TEST(Result, SystemErrorTextNamesTheCode) {
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(system_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(Guarded, AHolderLeavingByExceptionPoisonsTheLock) {
  // The first argument is the error text that lock() returns once the lock is poisoned; the second
  // is the starting value.
  Guarded<int> g("数据不可用", 1);
  {
    auto lock = g.lock();
    ASSERT_TRUE(lock);
    **lock = 2;
  }
  EXPECT_FALSE(g.is_poisoned());
  try {
    auto lock = g.lock();
    **lock = 3;
    // Throwing while the lock is held poisons it as the holder is destroyed during unwinding.
    throw std::runtime_error("fail while holding");
  } catch (const std::runtime_error&) {
  }
  auto again = g.lock();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "数据不可用");
}

// The lock is taken and released inside a destructor that runs during unwinding. That exception
// was already in flight before the lock was taken, so it does not poison.
TEST(Guarded, AnExceptionInFlightBeforeTheLockDoesNotPoison) {
  Guarded<int> g("m");
  struct TakesLockInDestructor {
    Guarded<int>& g;
    ~TakesLockInDestructor() { auto l = g.lock(); }
  };
  try {
    TakesLockInDestructor t{g};
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(g.is_poisoned());
}

TEST(Guarded, SerialisesHolders) {
  Guarded<int> g("m", 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads each add 10000, so the total reaches 40000 only if every increment runs under
      // the lock.
      for (int i = 0; i < 10000; ++i) ++**g.lock();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(**g.lock(), 40000);
  // poison_for_testing forces the poisoned state without an exception.
  g.poison_for_testing();
  EXPECT_FALSE(g.lock());
}

}  // namespace
}  // namespace wispane
