#pragma once

// Text helpers over UTF-8. Trimming uses exactly the Unicode White_Space list
// (not isspace, which misses U+3000 and friends and depends on the locale).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wispane {

// True for the code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t cp);
// True for U+0000..U+001F and U+007F..U+009F.
bool is_control_character(char32_t cp);

// Removes White_Space code points at both ends; nothing inside changes.
// Invalid UTF-8 bytes are never treated as white space.
std::string trim_unicode(std::string_view text);

// Number of code points; each invalid byte counts as one.
size_t count_code_points(std::string_view text);

// True when any code point is a control character.
bool contains_control_character(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Decodes one code point at `pos`, advancing it. Invalid sequences yield
// U+FFFD and advance by the maximal invalid subpart (as the WHATWG decoder).
char32_t decode_utf8(std::string_view text, size_t& pos);

// Appends the UTF-8 form of `cp`.
void append_utf8(std::string& out, char32_t cp);

// `text` with A-Z made a-z and every other byte as it was (for names that
// compare without regard to ASCII case: schemes, CSS keywords).
std::string ascii_lower(std::string_view text);

}  // namespace wispane
