#pragma once

// Percent-encode sets of the URL Standard (https://url.spec.whatwg.org/#percent-encoded-bytes).
// Every set contains all bytes above 0x7E, so encoding the UTF-8 bytes of a
// code point one by one gives the Standard's "UTF-8 percent-encode".

#include <string>
#include <string_view>

namespace wispane::url {

enum class EncodeSet {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, as "%XX" (upper-case hex) when it is in `set`.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Percent-decodes bytes: "%XX" with two hex digits becomes that byte, anything
// else stays as it is.
std::string percent_decode(std::string_view input);

}  // namespace wispane::url
