/*
 * Decodes and encodes UTF-8 one code point at a time, and builds trimming, counting and the checks
 * on decode_utf8. Each caller tells a real U+FFFD (the bytes EF BF BD) from one produced for
 * invalid input by comparing the bytes that were consumed.
 */
#include "base/text.h"

namespace wispane {

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

bool is_control_character(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

// Requires pos < s.size(). Lead bytes C0, C1 and F5 and above are rejected. The bounds on the
// first continuation byte shut out overlong forms (E0, F0), surrogates (ED) and values above
// U+10FFFF (F4).
char32_t decode_utf8(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int need;
  char32_t cp;
  unsigned char lower = 0x80, upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    ++pos;
    return 0xFFFD;
  }
  size_t i = pos + 1;
  for (int k = 0; k < need; ++k, ++i) {
    if (i >= s.size() || byte(i) < lower || byte(i) > upper) {
      // Example: E0 80 fails at the first continuation byte, so pos moves by one and the 80 later
      // decodes as a U+FFFD of its own.
      pos = i;  // The bytes read so far form one maximal invalid subpart.
      return 0xFFFD;
    }
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  pos = i;
  return cp;
}

// Example: U+20AC gives E2 82 AC. The four-byte branch takes every value from 0x10000 up.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string trim_unicode(std::string_view text) {
  size_t begin = 0;
  size_t pos = 0;
  // Leading: advance while the decoded code point is white space.
  while (pos < text.size()) {
    size_t next = pos;
    char32_t cp = decode_utf8(text, next);
    bool valid = !(cp == 0xFFFD && text.substr(pos, next - pos) != "\xEF\xBF\xBD");
    if (!valid || !is_unicode_white_space(cp)) break;
    pos = next;
  }
  begin = pos;
  // Trailing: remember where the last non-white-space code point ended.
  size_t end = begin;
  while (pos < text.size()) {
    size_t next = pos;
    char32_t cp = decode_utf8(text, next);
    bool valid = !(cp == 0xFFFD && text.substr(pos, next - pos) != "\xEF\xBF\xBD");
    // Example: " a" followed by U+3000 gives begin 1 and end 2, so only "a" remains. Text that is
    // all white space leaves end equal to begin, and the result is empty.
    if (!valid || !is_unicode_white_space(cp)) end = next;
    pos = next;
  }
  return std::string(text.substr(begin, end - begin));
}

size_t count_code_points(std::string_view text) {
  size_t count = 0;
  // Each decode step counts once, so a truncated F0 9F 98 counts as one code point.
  for (size_t pos = 0; pos < text.size(); ++count) decode_utf8(text, pos);
  return count;
}

bool contains_control_character(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // Invalid bytes decode to U+FFFD, which is not a control character, so they never count here.
    if (is_control_character(decode_utf8(text, pos))) return true;
  }
  return false;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t cp = decode_utf8(text, pos);
    if (cp == 0xFFFD && text.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace wispane
