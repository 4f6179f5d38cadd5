#pragma once

// Domain to ASCII of the URL Standard (https://url.spec.whatwg.org/#concept-domain-to-ascii)
// with beStrict false: UTS #46 ToASCII, non-transitional, CheckHyphens,
// UseSTD3ASCIIRules and VerifyDnsLength off, CheckBidi and CheckJoiners on.

#include <string>
#include <string_view>

namespace wispane::url {

// `domain` is UTF-8 (already percent-decoded and decoded with replacement
// characters). Writes the ASCII domain to `out`; false is the Standard's failure,
// including an empty result and forbidden domain code points.
bool domain_to_ascii(std::string_view domain, std::string& out);

// Forbidden host code points and forbidden domain code points (all ASCII).
bool is_forbidden_host_byte(unsigned char byte);
bool is_forbidden_domain_byte(unsigned char byte);

}  // namespace wispane::url
