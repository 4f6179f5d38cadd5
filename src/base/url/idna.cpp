#include "base/url/idna.h"

#include <idn2.h>

#include <optional>

#include "base/text.h"
#include "base/url/punycode.h"

namespace wispane::url {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

std::u32string to_code_points(std::string_view utf8) {
  std::u32string out;
  size_t pos = 0;
  while (pos < utf8.size()) out.push_back(decode_utf8(utf8, pos));
  return out;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  for (char32_t cp : code_points) append_utf8(out, cp);
  return out;
}

// One label through libidn2's UTS #46 mapping and checks. Answers the label's
// ASCII form ("xn--..." or plain ASCII), or none on an IDNA error.
std::optional<std::string> idn2_lookup(const std::string& label, int flags, int* error) {
  char* out = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()),
                                reinterpret_cast<uint8_t**>(&out), flags);
  if (error) *error = rc;
  if (rc != IDN2_OK) return std::nullopt;
  std::string result(out);
  idn2_free(out);
  return result;
}

// The four deviation characters, which transitional processing would map away.
bool has_deviation_character(std::string_view label) {
  return label.find("\xC3\x9F") != std::string_view::npos ||      // U+00DF sharp s
         label.find("\xCF\x82") != std::string_view::npos ||      // U+03C2 final sigma
         label.find("\xE2\x80\x8C") != std::string_view::npos ||  // U+200C ZWNJ
         label.find("\xE2\x80\x8D") != std::string_view::npos ||  // U+200D ZWJ
         label.find("\xE1\xBA\x9E") != std::string_view::npos;    // U+1E9E capital sharp s
}

// Code points of the right-to-left scripts' blocks (Hebrew to NKo and beyond,
// the Arabic presentation forms, the right-to-left planes' ranges).
bool has_right_to_left_script(std::string_view label) {
  size_t pos = 0;
  while (pos < label.size()) {
    const char32_t cp = decode_utf8(label, pos);
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF) ||
        (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF)) {
      return true;
    }
  }
  return false;
}

// UTS #46 15.1 maps code points that libidn2 2.3.3's older table disallows or
// maps elsewhere: the Georgian capitals to their small letters, U+1E9E to U+00DF
// (not "ss"), U+04C0, U+2132 and U+2183 to their small forms. Their targets are
// valid in libidn2's table, so mapping them first gives today's result. It also
// ignores (drops) some default-ignorable code points that the old table
// disallows: the Hangul fillers, the Khmer inherent vowels, U+180E, U+206A to
// U+206F and the musical symbol format controls.
bool newly_ignored(char32_t cp) {
  return cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0 || cp == 0x17B4 || cp == 0x17B5 ||
         cp == 0x180E || (cp >= 0x206A && cp <= 0x206F) || (cp >= 0x1D173 && cp <= 0x1D17A);
}

char32_t newer_mapping(char32_t cp) {
  if (cp >= 0x10A0 && cp <= 0x10C5) return cp - 0x10A0 + 0x2D00;
  switch (cp) {
    case 0x10C7: return 0x2D27;
    case 0x10CD: return 0x2D2D;
    case 0x1E9E: return 0x00DF;
    case 0x04C0: return 0x04CF;
    case 0x2132: return 0x214E;
    case 0x2183: return 0x2184;
    default: return cp;
  }
}

std::string with_newer_mappings(const std::string& label) {
  std::string out;
  size_t pos = 0;
  bool changed = false;
  while (pos < label.size()) {
    const char32_t cp = decode_utf8(label, pos);
    if (newly_ignored(cp)) {
      changed = true;
      continue;
    }
    const char32_t mapped = newer_mapping(cp);
    changed = changed || mapped != cp;
    append_utf8(out, mapped);
  }
  return changed ? out : label;
}

// Non-transitional processing in libidn2 adds the IDNA2008 code point checks,
// which reject much that UTS #46 allows (symbols such as U+2603, the ContextO
// characters). Transitional processing skips them and still applies the UTS #46
// mapping and validity checks, and without a deviation character both modes
// map alike, so such a label is taken from transitional processing.
// Transitional processing also skips the bidi rule, so labels with
// right-to-left letters keep the non-transitional verdict.
std::optional<std::string> idn2_label(const std::string& original, int* error = nullptr) {
  const std::string label = with_newer_mappings(original);
  if (label.empty()) {
    // Nothing but ignored code points: an empty label.
    if (error) *error = IDN2_OK;
    return std::string();
  }
  int rc = IDN2_OK;
  std::optional<std::string> ace = idn2_lookup(label, IDN2_NONTRANSITIONAL, &rc);
  const bool idna2008_only = rc == IDN2_DISALLOWED || rc == IDN2_CONTEXTO || rc == IDN2_CONTEXTO_NO_RULE ||
                             rc == IDN2_UNASSIGNED;
  if (!ace && idna2008_only && !has_deviation_character(label) && !has_right_to_left_script(label)) {
    ace = idn2_lookup(label, IDN2_TRANSITIONAL, &rc);
  }
  if (error) *error = rc;
  return ace;
}

// The mapped (Unicode) form of an ASCII result of libidn2.
std::optional<std::u32string> ace_to_unicode(const std::string& ace) {
  if (!starts_with_ace_prefix(ace)) return to_code_points(ace);
  return punycode_decode(std::string_view(ace).substr(4));
}

// libidn2 always applies the hyphen rules (no "--" in the third and fourth
// place, no hyphen at either end) and the 63-byte label limit, which domain to
// ASCII turns off. ASCII code points only need lower-casing and never combine
// with what precedes them, so the label can be mapped piece by piece: each run
// of non-ASCII code points together with the ASCII code point before it (which
// may combine with the run, and keeps a leading mark from looking leading),
// unless that is a hyphen. The mapped label is then encoded as a whole.
std::optional<std::string> map_label_in_pieces(std::string_view label) {
  std::u32string mapped;
  const auto non_ascii = [&](size_t i) { return i < label.size() && static_cast<unsigned char>(label[i]) >= 0x80; };
  size_t i = 0;
  while (i < label.size()) {
    const char c = label[i];
    const bool ascii = !non_ascii(i);
    if (ascii && (c == '-' || !non_ascii(i + 1))) {
      mapped.push_back(static_cast<char32_t>(ascii_lower(c)));
      ++i;
      continue;
    }
    size_t end = ascii ? i + 1 : i;
    while (non_ascii(end)) ++end;
    // A run right after a hyphen may start with a combining mark, which is
    // fine inside a label but not at the start of the piece: a digit (which
    // combines with nothing) stands in for the hyphen and is taken off again.
    const bool after_hyphen = !ascii && i > 0 && label[i - 1] == '-';
    // Built by appending: GCC 12 at -O2 reports a false -Wrestrict overlap
    // for insert(0, ...) on a fresh string.
    std::string piece;
    piece.reserve(end - i + 1);
    if (after_hyphen) piece.push_back('0');
    piece.append(label.substr(i, end - i));
    const std::optional<std::string> ace = idn2_label(piece);
    if (!ace) return std::nullopt;
    std::optional<std::u32string> unicode = ace_to_unicode(*ace);
    if (!unicode) return std::nullopt;
    if (after_hyphen) {
      if (unicode->empty() || unicode->front() != U'0') return std::nullopt;
      unicode->erase(0, 1);
    }
    mapped += *unicode;
    i = end;
  }
  bool ascii = true;
  for (char32_t cp : mapped) ascii = ascii && cp < 0x80;
  if (ascii) {
    // A label mapped into the "xn--" form (from full-width letters, say) would
    // need the A-label checks; it is refused instead, as no real name does it.
    std::string result = to_utf8(mapped);
    if (starts_with_ace_prefix(result)) return std::nullopt;
    return result;
  }
  const std::optional<std::string> encoded = punycode_encode(mapped);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

// UTS #46 processing and ToASCII of one non-ASCII label.
std::optional<std::string> unicode_label_to_ascii(std::string_view label) {
  if (label.find('\0') != std::string_view::npos) return std::nullopt;
  int error = IDN2_OK;
  std::optional<std::string> ace = idn2_label(std::string(label), &error);
  // libidn2 reports over-long labels under several codes (IDN2_DISALLOWED too).
  const bool too_long = label.size() > IDN2_LABEL_MAX_LENGTH || error == IDN2_TOO_BIG_LABEL ||
                        error == IDN2_TOO_BIG_DOMAIN || error == IDN2_PUNYCODE_BIG_OUTPUT;
  if (!ace && (error == IDN2_2HYPHEN || error == IDN2_HYPHEN_STARTEND || too_long)) {
    ace = map_label_in_pieces(label);
  }
  return ace;
}

// An ASCII label that starts with "xn--" (already lower case) must decode to a
// non-ASCII label that is valid as it stands: mapping it again must give back
// the very same label.
bool ace_label_is_valid(std::string_view label) {
  const std::optional<std::u32string> decoded = punycode_decode(label.substr(4));
  if (!decoded || decoded->empty()) return false;
  bool ascii = true;
  for (char32_t cp : *decoded) ascii = ascii && cp < 0x80;
  if (ascii) return false;
  const std::optional<std::string> again = unicode_label_to_ascii(to_utf8(*decoded));
  return again && *again == label;
}

// The length of a label separator at `pos`: U+002E, U+3002, U+FF0E or U+FF61
// (all mapped to U+002E before labels are split).
size_t separator_length(std::string_view domain, size_t pos) {
  if (domain[pos] == '.') return 1;
  const std::string_view rest = domain.substr(pos);
  if (rest.starts_with("\xE3\x80\x82") || rest.starts_with("\xEF\xBC\x8E") || rest.starts_with("\xEF\xBD\xA1")) {
    return 3;
  }
  return 0;
}

bool labels_to_ascii(std::string_view domain, std::string& out) {
  out.clear();
  size_t start = 0;
  size_t pos = 0;
  while (true) {
    size_t sep = 0;
    if (pos < domain.size()) {
      sep = separator_length(domain, pos);
      if (sep == 0) {
        ++pos;
        continue;
      }
    }
    const std::string_view label = domain.substr(start, pos - start);
    if (is_ascii(label)) {
      const size_t label_start = out.size();
      for (char c : label) out.push_back(ascii_lower(c));
      const std::string_view lowered = std::string_view(out).substr(label_start);
      if (starts_with_ace_prefix(lowered) && !ace_label_is_valid(lowered)) return false;
    } else {
      const std::optional<std::string> ace = unicode_label_to_ascii(label);
      if (!ace) return false;
      out += *ace;
    }
    if (pos >= domain.size()) break;
    out.push_back('.');
    pos += sep;
    start = pos;
  }
  return true;
}

}  // namespace

bool is_forbidden_host_byte(unsigned char b) {
  switch (b) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_byte(unsigned char b) {
  return is_forbidden_host_byte(b) || b < 0x20 || b == '%' || b == 0x7F;
}

bool domain_to_ascii(std::string_view domain, std::string& out) {
  // An ASCII domain is only lower-cased, "xn--" labels included: every ASCII
  // code point is valid when the STD3 rules are off.
  if (is_ascii(domain)) {
    out.clear();
    for (char c : domain) out.push_back(ascii_lower(c));
  } else if (!labels_to_ascii(domain, out)) {
    return false;
  }
  if (out.empty()) return false;
  for (char c : out) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace wispane::url
