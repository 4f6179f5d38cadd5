/*
 * Implements Punycode over single labels with 32-bit arithmetic, reporting overflow as an empty
 * optional instead of wrapping. Both directions share the bias adaptation and the digit mapping.
 * Decoding takes the basic code points before the last '-' and turns each variable-length integer
 * into a code point and an insertion index. Encoding emits the basic code points, then handles
 * larger code points in ascending order, writing the delta since the previous insertion. Decoding
 * also rejects results above U+10FFFF or inside the surrogate range.
 */
#include "base/url/punycode.h"

#include <cstdint>
#include <limits>

namespace wispane::url {
namespace {

constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 128;
constexpr uint32_t kMaxInt = std::numeric_limits<uint32_t>::max();

// The first delta is divided by kDamp and later ones by 2, then grown by delta/points for the
// longer string. Each loop pass divides by 35 and adds 36 to k until delta is at most 455.
// Example: first delta 1000 with 1 point gives 1000/700 = 1, then 1+1 = 2, so the result is 0 +
// 36*2/(2+38) = 1.
uint32_t adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Values 0-25 are letters in either case and 26-35 are '0' to '9', so 'a' and 'A' both read as 0
// and '0' reads as 26.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Always writes lower-case letters; callers keep d below 36.
char digit_char(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

}  // namespace

std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string out;
  // Only the last '-' separates the basic code points from the deltas. With no '-', all input is
  // deltas; with a leading '-', the basic part is empty and decoding starts at index 1.
  size_t basic_end = input.rfind('-');
  size_t pos = 0;
  if (basic_end != std::string_view::npos) {
    for (size_t i = 0; i < basic_end; ++i) {
      const auto c = static_cast<unsigned char>(input[i]);
      if (c >= 0x80) return std::nullopt;
      out.push_back(c);
    }
    pos = basic_end + 1;
  }
  uint32_t n = kInitialN;
  uint32_t i = 0;
  uint32_t bias = kInitialBias;
  while (pos < input.size()) {
    const uint32_t old_i = i;
    uint32_t w = 1;
    // Reads one variable-length integer: each digit d adds d*w to i, and a digit below the
    // threshold t ends it. Running out of input partway through is malformed.
    for (uint32_t k = kBase;; k += kBase) {
      if (pos >= input.size()) return std::nullopt;
      const int digit = digit_value(input[pos++]);
      if (digit < 0) return std::nullopt;
      const auto d = static_cast<uint32_t>(digit);
      // Rejects the digit before i + d*w could exceed 2^32 - 1.
      if (d > (kMaxInt - i) / w) return std::nullopt;
      i += d * w;
      const uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (d < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // length counts the code point about to be inserted, so i splits into how far n advances (i /
    // length) and the insertion index (i % length).
    const auto length = static_cast<uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxInt - n) return std::nullopt;
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    // i now lies in 0..out.size(), which makes the insert position valid. The ++i makes the next
    // delta count from just after the new code point.
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string out;
  // Basic code points are copied first, in their original order; handled counts how many code
  // points are already represented.
  for (char32_t c : input) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  const auto basic = static_cast<uint32_t>(out.size());
  uint32_t handled = basic;
  // The delimiter is written only when basic code points exist, matching decode, which treats
  // input without a '-' as all deltas.
  if (basic > 0) out.push_back('-');
  uint32_t n = kInitialN;
  uint32_t delta = 0;
  uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    // m becomes the smallest code point at or above n, which is the next one to encode.
    uint32_t m = kMaxInt;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // Each skipped value between n and m costs handled + 1 positions. This guard rejects the
    // product and the sum before they pass 2^32 - 1.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      // Every smaller code point adds one position; wrapping round to zero counts as overflow.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
        if (q < t) break;
        out.push_back(digit_char(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(digit_char(q));
      // handled == basic marks the first delta, which gets the heavy kDamp division.
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

}  // namespace wispane::url
