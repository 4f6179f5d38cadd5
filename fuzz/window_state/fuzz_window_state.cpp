// Arbitrary bytes as "window-state.json": loading never crashes, keeps only
// restorable records (at most five, one per id), and a StateFile that reads
// encodes and reads again to the same value.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "browser/restore.h"
#include "browser/window_state.h"

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "window-state fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wispane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto file = decode_window_state(bytes)) {
    auto encoded = encode_window_state(*file);
    check(encoded.has_value(), "a file that reads encodes");
    auto again = decode_window_state(*encoded);
    check(again.has_value(), "the encoding reads");
    check(again->version == file->version && again->windows == file->windows, "the encoding reads back equal");
  }

  WindowStateStore::Records kept = restorable_records_from(bytes).value_or(WindowStateStore::Records{});
  check(kept.size() <= kMaxRestoredWindows, "at most five records");
  StateFile out;
  for (const auto& [id, record] : kept) {
    check(id == record.id && is_restorable_record(record), "only restorable records");
    out.windows.push_back(record);
  }
  if (kept.empty()) return 0;
  auto encoded = encode_window_state(out);
  check(encoded.has_value(), "kept records encode");
  check(restorable_records_from(*encoded) == kept, "kept records load again to the same records");
  return 0;
}
