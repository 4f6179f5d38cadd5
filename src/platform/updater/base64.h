#pragma once

// Standard base64 (RFC 4648 §4, with padding), as minisign writes its keys and
// signatures. The decoder is strict: no white space, no missing padding.

#include <optional>
#include <string>
#include <string_view>

namespace wispane {

std::optional<std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);

}  // namespace wispane
