// Arbitrary bytes as "app-data.json": reading either fails cleanly or gives a
// snapshot that loading accepts; a normalised snapshot encodes, reads and
// normalises again to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "storage/codec.h"
#include "storage/load.h"

using namespace wispane;

static void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "app-data fuzz: %s\n", what);
    std::abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto decoded = decode_app_data(bytes);
  if (!decoded) return 0;
  if (decoded->version != 1 && decoded->version != 2) return 0;  // loading keeps the defaults
  std::optional<AppDataSnapshot> snapshot = normalize_app_data(std::move(decoded).value());
  require(snapshot.has_value(), "normalize dropped a parsed snapshot");
  require(snapshot->history.size() <= max_history_entries, "history over its cap");

  auto encoded = encode_app_data(*snapshot);
  require(encoded.has_value(), "a normalised snapshot does not encode");
  auto again = decode_app_data(*encoded);
  require(again.has_value(), "our own file does not read back");
  require(*again == *snapshot, "the file does not read back to the same snapshot");
  require(normalize_app_data(*again) == snapshot, "normalising twice changes the snapshot");
  return 0;
}
