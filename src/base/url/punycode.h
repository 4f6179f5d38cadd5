#pragma once

// Punycode (RFC 3492), the encoding behind "xn--" labels. libidn2 keeps its own
// coder private, and domain to ASCII needs both directions on single labels.

#include <optional>
#include <string>
#include <string_view>

namespace wispane::url {

// Decodes the part of a label after "xn--"; none on malformed input or overflow.
std::optional<std::u32string> punycode_decode(std::string_view input);
// Encodes code points (without the "xn--" prefix); none on overflow.
std::optional<std::string> punycode_encode(std::u32string_view input);

}  // namespace wispane::url
