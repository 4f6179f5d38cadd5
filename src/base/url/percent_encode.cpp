/*
 * Builds compile-time membership tables for the URL percent-encode sets and uses them to append
 * bytes either as themselves or as upper-case "%XX", alongside a lenient percent-decoder.
 * make_tables fills one row per EncodeSet, copying each row from a smaller set and then widening
 * it. As a result, in_encode_set is a single indexed read, and both append overloads go through
 * it.
 */
#include "base/url/percent_encode.h"

#include <array>
#include <cstdint>

namespace wispane::url {
namespace {

// One 256-entry membership table per set, built at compile time from the
// Standard's definitions, each set extending the one before it.
struct EncodeTables {
  // Indexed first by the EncodeSet value and then by byte. The seven rows match the seven
  // enumerators, so a new enumerator needs a row here too.
  std::array<std::array<bool, 256>, 7> sets{};
};

constexpr EncodeTables make_tables() {
  EncodeTables t;
  auto& c0 = t.sets[static_cast<int>(EncodeSet::C0Control)];
  // C0 controls, 0x7F and every byte above it; bytes 0x20 to 0x7E stay out.
  for (int b = 0; b < 256; ++b) c0[b] = b < 0x20 || b > 0x7E;

  auto& fragment = t.sets[static_cast<int>(EncodeSet::Fragment)];
  fragment = c0;
  for (unsigned char b : std::string_view(" \"<>`")) fragment[b] = true;

  auto& query = t.sets[static_cast<int>(EncodeSet::Query)];
  query = c0;
  for (unsigned char b : std::string_view(" \"#<>")) query[b] = true;

  auto& special_query = t.sets[static_cast<int>(EncodeSet::SpecialQuery)];
  special_query = query;
  special_query['\''] = true;

  auto& path = t.sets[static_cast<int>(EncodeSet::Path)];
  path = query;
  // Path widens query rather than fragment, so the backtick has to be added again here.
  for (unsigned char b : std::string_view("?^`{}")) path[b] = true;

  auto& userinfo = t.sets[static_cast<int>(EncodeSet::Userinfo)];
  userinfo = path;
  for (unsigned char b : std::string_view("/:;=@[\\]^|")) userinfo[b] = true;

  auto& component = t.sets[static_cast<int>(EncodeSet::Component)];
  component = userinfo;
  for (unsigned char b : std::string_view("$%&+,")) component[b] = true;
  return t;
}

// Being constexpr, the whole table is built during compilation and nothing runs at startup.
constexpr EncodeTables kTables = make_tables();
constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return kTables.sets[static_cast<int>(set)][byte];
}

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  // High nibble, then low nibble: 0xE9 becomes "%E9".
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(encoded, 3);
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    // The size test makes sure both hex digits exist. A '%' too near the end, or one followed by a
    // non-hex pair such as "%zz", is copied as a literal byte.
    if (input[i] == '%' && i + 2 < input.size()) {
      const int high = hex_value(input[i + 1]);
      const int low = hex_value(input[i + 2]);
      if (high >= 0 && low >= 0) {
        // Example: "%2f" gives 2*16+15 = 0x2F, which is '/', and i skips over the two digits.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

}  // namespace wispane::url
