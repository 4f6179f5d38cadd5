/*
 * Builds program record ids from a kind letter, the current millisecond time and a process-wide
 * atomic counter whose fetch_add hands each call a distinct number.
 */
#include "storage/record_id.h"

#include <atomic>
#include <cstdint>

#include "base/clock.h"

namespace wispane {
namespace {
std::atomic<uint64_t> record_id_counter{1};
}  // namespace

std::string make_record_id(char kind) {
  uint64_t n = record_id_counter.fetch_add(1, std::memory_order_relaxed);
  std::string id(1, kind);
  id += '-';
  id += std::to_string(unix_time_millis());
  id += '-';
  id += std::to_string(n);
  return id;
}

}  // namespace wispane
