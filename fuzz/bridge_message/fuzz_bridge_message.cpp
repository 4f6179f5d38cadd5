// Arbitrary bytes as one message a page posts to the command bridge: reading
// either refuses it with the bridge's text or gives a name and an argument
// object within the limits, and every command row's decoders take that object
// without failing other than with their own "invalid args" text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/dispatcher.h"
#include "base/json/write.h"
#include "platform/invoke.h"

using namespace wispane;

static void require(bool condition, const char* what, std::string_view detail = {}) {
  if (!condition) {
    std::fprintf(stderr, "bridge fuzz: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
  }
}

static bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

static bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto message = parse_bridge_message(bytes);
  if (!message) {
    require(message.error() == kBadInvokeMessageText, "refused with another text:", message.error());
    return 0;
  }
  require(size <= kBridgeMessageMaxBytes, "a message over the size limit was read");
  require(message->args.is_object(), "args are not an object");

  // What was read writes back and reads again to the same value.
  auto written = json::write(message->args, json::Layout::compact);
  require(written.has_value(), "read arguments do not write");
  auto again = json::parse(*written, kBridgeMessageMaxDepth);
  require(again.has_value() && *again == message->args, "written arguments do not read back the same");

  const std::string not_found = command_not_found_text(message->command);
  require(starts_with(not_found, "Command ") && ends_with(not_found, " not found"), "not-found text:", not_found);
  require(not_found.find('\0') == std::string::npos && not_found.find('\n') == std::string::npos,
          "not-found text carries a raw control character");

  for (const CommandRow& row : command_table()) {
    Status decoded = row.decode_arguments(message->args);
    if (decoded) continue;
    const std::string& text = decoded.error();
    require(starts_with(text, "invalid args `") &&
                text.find("` for command `" + std::string(row.name) + "`: ") != std::string::npos,
            "decoding failed with another text:", text);
  }
  return 0;
}
