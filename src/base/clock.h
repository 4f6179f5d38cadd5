#pragma once

// Wall-clock milliseconds for stored timestamps, and a monotonic clock behind an
// interface so that tests can drive deadlines (auto-hide, debounced saves).

#include <chrono>
#include <cstdint>

namespace wispane {

// Milliseconds since 1970; 0 when the system clock reads a time before 1970.
uint64_t unix_time_millis();
uint64_t unix_time_millis_of(std::chrono::system_clock::time_point t);

class MonotonicClock {
 public:
  using Duration = std::chrono::nanoseconds;
  virtual ~MonotonicClock() = default;
  // Time since an arbitrary fixed start; never goes backwards.
  virtual Duration now() const = 0;
};

// The steady clock of the system.
MonotonicClock& system_monotonic_clock();

// A clock that moves only when a test advances it.
class ManualClock final : public MonotonicClock {
 public:
  Duration now() const override { return m_now; }
  void advance(Duration d) { m_now += d; }
  void set(Duration d) { m_now = d; }

 private:
  Duration m_now{0};
};

}  // namespace wispane
