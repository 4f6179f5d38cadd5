/*
 * Turns a URL host string into its serialised form. parse_host strips the brackets and hands the
 * inside to parse_ipv6. Opaque hosts are checked for forbidden bytes and then percent-encoded.
 * Other hosts are percent-decoded, repaired to valid UTF-8 and converted by domain_to_ascii, and
 * they go through parse_ipv4 when their last label is numeric.
 */
#include "base/url/host.h"

#include <array>
#include <cstdint>
#include <optional>

#include "base/text.h"
#include "base/url/idna.h"
#include "base/url/percent_encode.h"

namespace wispane::url {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  // Precondition: is_hex(c). OR-ing 0x20 lower-cases A-F, so both cases share one formula.
  return (c | 0x20) - 'a' + 10;
}

// The IPv4 number parser: decimal, "0x" hexadecimal or "0" octal. Values are
// saturated above 2^32, which every caller rejects anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // "0x" alone is zero.
  if (input.empty()) return 0;
  uint64_t value = 0;
  for (char c : input) {
    int digit = -1;
    if (radix == 16 && is_hex(c)) digit = hex_value(c);
    if (radix == 10 && is_digit(c)) digit = c - '0';
    if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
    if (digit < 0) return std::nullopt;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    // Capping at 2^33 keeps long digit strings from overflowing, and a capped value is larger than
    // parse_ipv4 accepts for any part.
    if (value > (uint64_t{1} << 33)) value = uint64_t{1} << 33;
  }
  return value;
}

// "Ends in a number": whether the last label (ignoring one empty trailing label)
// makes the host an IPv4 address.
bool ends_in_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') {
    host.remove_suffix(1);
    if (host.empty()) return false;
  }
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  // Example: "foo.0x" ends in a number, so the host must parse as IPv4, and it then fails on
  // "foo".
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

bool parse_ipv4(std::string_view input, std::string& out) {
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  // One trailing dot is dropped, but a lone "." is kept and fails as an empty part.
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  size_t start = 0;
  while (true) {
    const size_t dot = input.find('.', start);
    // This is checked before parsing, so a fifth part fails. Empty parts, as in "1..2", fail in
    // parse_ipv4_number.
    if (count == 4) return false;
    const std::string_view part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    const std::optional<uint64_t> number = parse_ipv4_number(part);
    if (!number) return false;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return false;
  }
  // The last number must fit the bytes the earlier parts left free: below 2^32 for one part, below
  // 2^8 for four. Example: "0x7f.1" gives 127 and 1; 1 is below 2^24, and 127 << 24 plus 1 prints
  // 127.0.0.1.
  if (numbers[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) return false;
  uint64_t address = numbers[count - 1];
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out.push_back('.');
  }
  return true;
}

bool parse_ipv6(std::string_view input, std::string& out) {
  std::array<uint16_t, 8> address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  const auto at = [&](size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
  const auto eof = [&] { return p >= input.size(); };
  // A leading colon is allowed only as the start of "::".
  if (at(p) == ':') {
    if (at(p + 1) != ':') return false;
    p += 2;
    compress = ++piece;
  }
  while (!eof()) {
    if (piece == 8) return false;
    if (at(p) == ':') {
      if (compress) return false;
      ++p;
      compress = ++piece;
      continue;
    }
    uint32_t value = 0;
    size_t length = 0;
    // At most four hex digits form a piece. A fifth digit is neither ':' nor '.', so it fails
    // below.
    while (length < 4 && !eof() && is_hex(at(p))) {
      value = value * 16 + static_cast<uint32_t>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (!eof() && at(p) == '.') {
      // An IPv4 address as the last two pieces.
      if (length == 0) return false;
      // Rewinds over the digits just read so they are parsed again as decimal IPv4 numbers, which
      // need two free pieces.
      p -= length;
      if (piece > 6) return false;
      size_t numbers_seen = 0;
      while (!eof()) {
        std::optional<uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return false;
          }
        }
        if (eof() || !is_digit(at(p))) return false;
        while (!eof() && is_digit(at(p))) {
          const uint32_t number = static_cast<uint32_t>(at(p) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return false;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return false;
          ++p;
        }
        // Two IPv4 numbers fill one 16-bit piece, high byte first.
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return false;
      break;
    }
    if (!eof() && at(p) == ':') {
      ++p;
      // A single colon cannot end the address.
      if (eof()) return false;
    } else if (!eof()) {
      return false;
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces written after the compression point to the end, leaving zeros between.
    // Example: "1::2" becomes 1,0,0,0,0,0,0,2.
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return false;
  }

  // Serialiser: the first longest run of two or more zero pieces becomes "::".
  size_t best_start = 8;
  // Starting at 1 means only runs of two or more zeros qualify, and the strict > keeps the first
  // of equally long runs.
  size_t best_length = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out.push_back('[');
  bool ignore0 = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // At index 0 no colon comes before, so both colons are written; elsewhere the previous piece
      // already wrote one. Example: 1,0,0,0,0,0,0,2 prints [1::2].
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      // Leading zero digits are skipped, but the digit at shift 0 is always printed, so a zero
      // piece prints 0.
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      out.push_back(kHexDigits[digit]);
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return true;
}

// Rejects forbidden host bytes, which do not include '%', then percent-encodes with the C0 control
// set.
bool parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return false;
  }
  append_percent_encoded(out, input, EncodeSet::C0Control);
  return true;
}

}  // namespace

bool parse_host(std::string_view input, HostKind kind, std::string& out) {
  out.clear();
  if (!input.empty() && input.front() == '[') {
    // "[" alone or a missing ']' fails. "[]" reaches parse_ipv6 empty and fails there with no
    // pieces.
    if (input.size() < 2 || input.back() != ']') return false;
    return parse_ipv6(input.substr(1, input.size() - 2), out);
  }
  if (kind == HostKind::Opaque) return parse_opaque_host(input, out);

  // Percent-decode, then UTF-8 decode with replacement characters.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    // Bytes left invalid by percent-decoding become one U+FFFD per maximal invalid subpart before
    // domain_to_ascii sees them.
    if (!is_valid_utf8(decoded)) {
      std::string repaired;
      size_t pos = 0;
      while (pos < decoded.size()) append_utf8(repaired, decode_utf8(decoded, pos));
      decoded = std::move(repaired);
    }
    domain = decoded;
  }
  if (!domain_to_ascii(domain, out)) return false;
  if (ends_in_number(out)) {
    // Copied because parse_ipv4 appends to out.
    const std::string ascii = out;
    out.clear();
    return parse_ipv4(ascii, out);
  }
  return true;
}

}  // namespace wispane::url
