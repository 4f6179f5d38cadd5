#pragma once

// The host parser of the URL Standard (https://url.spec.whatwg.org/#host-parsing):
// domains, IPv4 and IPv6 addresses and opaque hosts, answered in their
// serialised form.

#include <string>
#include <string_view>

namespace wispane::url {

enum class HostKind { Special, Opaque };

// Parses `input` (UTF-8) and writes the host's serialisation to `out`; false is
// failure. Special hosts are domains or addresses, opaque hosts belong to
// non-special schemes.
bool parse_host(std::string_view input, HostKind kind, std::string& out);

}  // namespace wispane::url
