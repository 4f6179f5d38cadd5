/*
 * Converts wall-clock times to Unix milliseconds and supplies one process-wide MonotonicClock
 * backed by the system's steady clock.
 */
#include "base/clock.h"

namespace wispane {

uint64_t unix_time_millis_of(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  // A time before 1970 gives a negative count, which is clamped to 0 instead of wrapping around as
  // an unsigned value.
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

uint64_t unix_time_millis() { return unix_time_millis_of(std::chrono::system_clock::now()); }

namespace {
class SteadyClock final : public MonotonicClock {
 public:
  Duration now() const override {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
  }
};
}  // namespace

MonotonicClock& system_monotonic_clock() {
  // A function-local static, so it is built on the first call and the same object is returned on
  // every later call.
  static SteadyClock clock;
  return clock;
}

}  // namespace wispane
