/*
 * Tests the UTF-8 text helpers: trimming Unicode White_Space from both ends, counting code points,
 * finding control characters, checking validity, and decoding with replacement. Invalid input is
 * never taken for space. Each invalid sequence becomes one replacement character, U+FFFD.
 */
#include <gtest/gtest.h>

#include "base/text.h"

namespace wispane {
namespace {

// Only White_Space at the ends is removed; the same characters inside the text stay.
TEST(Text, TrimRemovesExactlyUnicodeWhiteSpace) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u3000标题\u3000", "标题"},
      {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u0085x", "x"},
      {"x\u200b", "x\u200b"},  // zero-width space is not White_Space
      {"\ufeffx", "\ufeffx"},  // nor is the byte-order mark
      {"\u3000 \u3000", ""},
      {"", ""},
      {"a\u3000b", "a\u3000b"},
      {"\xff ", "\xff"},  // an invalid byte is kept, never taken for space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode(c.in), c.out) << c.in;
}

TEST(Text, CountsCodePointsAndFindsControlCharacters) {
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("abc"), 3u);
  EXPECT_EQ(count_code_points("标题"), 2u);
  EXPECT_EQ(count_code_points("\U0001F600"), 1u);
  // A cut-short three-byte sequence counts as one code point, since it becomes one replacement.
  EXPECT_EQ(count_code_points("\xe6\xa0"), 1u);  // truncated sequence: one replacement

  struct Case {
    std::string text;
    bool control;
  } cases[] = {
      {"plain", false}, {"bell\a", true},     {std::string("nul\0x", 5), true},
      {"\x7f", true},   {"\u0080", true},     {"\u009f", true},
      {"\u00a0", false}, {"tab\t", true},     {"中文", false},
  };
  for (const auto& c : cases) EXPECT_EQ(contains_control_character(c.text), c.control) << c.text;
}

TEST(Text, Utf8Validity) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"ascii", true},         {"标题", true},          {"\U0010FFFF", true},
      {"\xef\xbf\xbd", true},  {"\xc0\x80", false},     {"\xed\xa0\x80", false},  // surrogate
      {"\xf4\x90\x80\x80", false}, {"\xe6\xa0", false}, {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid);
}

TEST(Text, DecoderReplacesMaximalSubparts) {
  std::string in = "a\xe6\xa0" "b\xff";
  std::string out;
  // decode_utf8 moves pos past what it read. The cut-short E6 A0 becomes one U+FFFD, and 'b' after
  // it still decodes normally.
  for (size_t pos = 0; pos < in.size();) append_utf8(out, decode_utf8(in, pos));
  EXPECT_EQ(out, "a\ufffdb\ufffd");
}

}  // namespace
}  // namespace wispane
