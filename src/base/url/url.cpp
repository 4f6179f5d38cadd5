/*
 * Parses URL strings with the URL Standard's basic state machine and stores each result as one
 * href string plus byte offsets. Url::parse trims and cleans the input, runs UrlParser over a
 * per-thread scratch UrlRecord and buffer, and serialize lays the record out into the href while
 * noting where each component begins and ends. Accessors slice the href by those offsets. The
 * clear_ methods cut bytes out and shift the later offsets, while set_pathname builds new text and
 * parses it again. Relative input is resolved by copying components from the base through the
 * base's own accessors.
 */
#include "base/url/url.h"

#include <cstddef>

#include "base/text.h"
#include "base/url/host.h"
#include "base/url/percent_encode.h"

namespace wispane {

using url::EncodeSet;
using url::append_percent_encoded;

namespace {

// at() returns this outside the input, so states can test for the end like any code point. Bytes
// are returned as 0-255, so -1 never clashes with one.
constexpr int kEof = -1;

// The special schemes and their default ports (0 for file, which has none).
int special_scheme_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  if (scheme == "file") return 0;
  // -1 marks a non-special scheme; callers test >= 0, so file counts as special.
  return -1;
}

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
// Adding 32 maps 'A'-'Z' onto 'a'-'z'; every other value, including non-ASCII bytes, passes
// through unchanged.
char ascii_lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_windows_drive_letter(std::string_view s) {
  // The second character may be '|' here; the normalised form below requires ':'.
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// Example: "c:/x" and "C|" match, but "c:x" does not, because the third character must end the
// segment.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// iequals lets "%2E" and "%2e" both count as a dot.
bool is_single_dot_segment(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The input with leading and trailing C0 controls and spaces removed, all tabs
// and newlines removed and invalid UTF-8 replaced by U+FFFD. Most inputs need
// none of it and are used in place.
std::string_view clean_input(std::string_view input, std::string& storage) {
  size_t begin = 0;
  size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);
  const bool has_tab_or_newline = input.find_first_of("\t\n\r") != std::string_view::npos;
  const bool valid = is_valid_utf8(input);
  // Nothing to remove or replace, so the trimmed view into the caller's input comes back and
  // storage is left alone.
  if (!has_tab_or_newline && valid) return input;
  storage.clear();
  storage.reserve(input.size());
  size_t pos = 0;
  while (pos < input.size()) {
    // Valid UTF-8 only needs the bytewise removal of tabs and newlines. Otherwise each code point
    // goes through decode_utf8 and append_utf8, and the loop relies on decode_utf8 advancing pos.
    if (valid) {
      const char c = input[pos++];
      if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
      continue;
    }
    const char32_t cp = decode_utf8(input, pos);
    if (cp != U'\t' && cp != U'\n' && cp != U'\r') append_utf8(storage, cp);
  }
  // The view points into storage and stays valid only while storage is unchanged.
  return storage;
}

}  // namespace

// The URL record the state machine fills in, with the path kept in serialised
// form ("/a/b" is the list ["a", "b"]; "" the empty list). Scratch records are
// reused per thread, so a parse allocates little beyond the finished href.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;
  bool has_host = false;
  // -1 means no port; a port equal to the scheme's default is also stored as -1.
  int32_t port = -1;
  std::string path;
  // When set, path holds the opaque path text as written instead of slash-prefixed segments.
  bool opaque_path = false;
  std::string query;
  // Tells an empty query ("?" present) apart from none; has_fragment does the same for the
  // fragment.
  bool has_query = false;
  std::string fragment;
  bool has_fragment = false;

  // Resets every field to what a fresh parse expects; run() relies on port being -1 and every has_
  // flag being false at the start.
  void clear() {
    scheme.clear();
    username.clear();
    password.clear();
    host.clear();
    has_host = false;
    port = -1;
    path.clear();
    opaque_path = false;
    query.clear();
    has_query = false;
    fragment.clear();
    has_fragment = false;
  }
};

// Handles one parse of one input. run() steps m_pointer over the input byte by byte through the
// states, writing into the caller's record. It uses the caller's buffer to collect the scheme,
// userinfo, host and path segments, and serialize then turns the finished record into a Url.
class UrlParser {
 public:
  enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };

  // The record and buffer are borrowed and start out cleared by Url::parse. A null base makes
  // relative input fail.
  UrlParser(std::string_view input, const Url* base, UrlRecord& url, std::string& buffer)
      : m_input(input), m_base(base), m_url(url), m_buffer(buffer) {}

  bool run();
  static Url serialize(const UrlRecord& url);

 private:
  int at(std::ptrdiff_t i) const {
    return (i >= 0 && static_cast<size_t>(i) < m_input.size()) ? static_cast<unsigned char>(m_input[i]) : kEof;
  }
  // The code points after the current one.
  std::string_view remaining() const {
    // Past the end of the input this yields an empty view rather than reading out of range.
    const auto next = static_cast<size_t>(m_pointer + 1);
    return next < m_input.size() ? m_input.substr(next) : std::string_view{};
  }
  std::string_view from_pointer() const {
    const auto here = static_cast<size_t>(m_pointer);
    return here < m_input.size() ? m_input.substr(here) : std::string_view{};
  }
  bool special() const { return m_special; }

  void set_scheme(std::string_view scheme) {
    m_url.scheme.assign(scheme);
    // Special-ness is cached here because many states test it on each byte.
    m_special = special_scheme_port(scheme) >= 0;
  }
  void copy_base_authority() {
    m_url.username.assign(m_base->username());
    m_url.password.assign(m_base->password());
    m_url.host.assign(m_base->hostname());
    m_url.has_host = m_base->has_host();
    // Takes the stored port directly, so an absent or default port stays -1.
    m_url.port = m_base->m_port;
  }
  void copy_base_query() {
    const auto query = m_base->query();
    m_url.has_query = query.has_value();
    m_url.query.assign(query.value_or(std::string_view{}));
  }
  // Shortens the path: drops the last segment, except a file URL's lone
  // normalised drive letter.
  void shorten_path() {
    std::string& path = m_url.path;
    // A file URL path of just "/c:" stays as it is, so ".." cannot climb above the drive.
    if (m_url.scheme == "file" && path.size() == 3 && is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
      return;
    }
    const size_t slash = path.rfind('/');
    // Example: "/a/b" becomes "/a", and "/a" becomes "" (the empty list). A path of "" stays ""
    // because it has no slash.
    if (slash != std::string::npos) path.resize(slash);
  }
  void start_query() {
    m_url.has_query = true;
    m_url.query.clear();
    m_state = State::Query;
  }
  void start_fragment() {
    m_url.has_fragment = true;
    m_url.fragment.clear();
    m_state = State::Fragment;
  }
  bool parse_host_buffer(url::HostKind kind) {
    // has_host is set only on success; run() stops the parse when this returns false.
    if (!url::parse_host(m_buffer, kind, m_url.host)) return false;
    m_url.has_host = true;
    return true;
  }

  std::string_view m_input;
  const Url* m_base;
  UrlRecord& m_url;
  std::string& m_buffer;
  State m_state = State::SchemeStart;
  // Signed because states step back with --m_pointer before the loop's ++, and the scheme restart
  // sets it to -1.
  std::ptrdiff_t m_pointer = 0;
  bool m_special = false;
  // Set at the first '@' in the authority. Each later '@' means the previously buffered text still
  // belonged to userinfo.
  bool m_at_sign_seen = false;
  // A ':' between '[' and ']' belongs to an IPv6 address, not a port.
  bool m_inside_brackets = false;
  // The first ':' in the userinfo switches output from username to password; any later ':' is
  // data.
  bool m_password_token_seen = false;
  // Accumulates digits, so leading zeros are harmless: "0080" parses as 80.
  uint32_t m_port_value = 0;
  bool m_port_digits = false;
};

bool UrlParser::run() {
  // Each pass handles at(m_pointer). A state that wants the same code point again decrements
  // m_pointer before the ++, and at the end that means kEof is delivered again to the next state.
  for (;; ++m_pointer) {
    const int c = at(m_pointer);
    switch (m_state) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          m_buffer.push_back(ascii_lower(c));
          m_state = State::Scheme;
        } else {
          m_state = State::NoScheme;
          // Nothing is consumed, so the next pass sees this same code point in NoScheme.
          --m_pointer;
        }
        break;

      case State::Scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          m_buffer.push_back(ascii_lower(c));
        } else if (c == ':') {
          set_scheme(m_buffer);
          m_buffer.clear();
          if (m_url.scheme == "file") {
            m_state = State::File;
          } else if (special() && m_base && m_base->scheme() == m_url.scheme) {
            m_state = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            m_state = State::SpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            m_state = State::PathOrAuthority;
            // Non-special "x:/..." skips the first '/' and decides between authority and path on
            // the next one.
            ++m_pointer;
          } else {
            // Anything else after the colon, such as "mailto:a@b", becomes an opaque path kept as
            // text.
            m_url.opaque_path = true;
            m_url.path.clear();
            m_state = State::OpaquePath;
          }
        } else {
          // No scheme after all: start over from the first code point.
          m_buffer.clear();
          m_state = State::NoScheme;
          // Set to -1 so the loop's ++ brings the pointer back to 0.
          m_pointer = -1;
        }
        break;

      case State::NoScheme:
        // Relative input needs a base. A base with an opaque path only accepts a fragment-only
        // reference such as "#x".
        if (!m_base || (m_base->has_opaque_path() && c != '#')) return false;
        if (m_base->has_opaque_path() && c == '#') {
          set_scheme(m_base->scheme());
          m_url.opaque_path = true;
          m_url.path.assign(m_base->pathname());
          copy_base_query();
          start_fragment();
        } else if (m_base->scheme() != "file") {
          m_state = State::Relative;
          --m_pointer;
        } else {
          m_state = State::File;
          --m_pointer;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining().starts_with('/')) {
          m_state = State::SpecialAuthorityIgnoreSlashes;
          ++m_pointer;
        } else {
          m_state = State::Relative;
          --m_pointer;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          m_state = State::Authority;
        } else {
          m_state = State::Path;
          --m_pointer;
        }
        break;

      case State::Relative:
        // m_base is non-null here, because only NoScheme and a scheme matching the base's lead
        // into this state.
        set_scheme(m_base->scheme());
        if (c == '/' || (special() && c == '\\')) {
          m_state = State::RelativeSlash;
        } else {
          copy_base_authority();
          // Without a slash, the input is resolved against the base: its path and query are
          // copied, then replaced as far as the input goes. Example: "c" against path "/a/b" is
          // shortened to "/a", and Path then appends "/c".
          m_url.path.assign(m_base->pathname());
          copy_base_query();
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != kEof) {
            m_url.has_query = false;
            m_url.query.clear();
            shorten_path();
            m_state = State::Path;
            --m_pointer;
          }
        }
        break;

      case State::RelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          m_state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          m_state = State::Authority;
        } else {
          copy_base_authority();
          m_state = State::Path;
          --m_pointer;
        }
        break;

      case State::SpecialAuthoritySlashes:
        // Always moves on. A "//" is skipped; otherwise the code point is re-read, so fewer
        // slashes are tolerated.
        m_state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/')) {
          ++m_pointer;
        } else {
          --m_pointer;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          m_state = State::Authority;
          --m_pointer;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // Everything up to the last "@" is userinfo; an earlier "@" is data.
          if (m_at_sign_seen) m_buffer.insert(0, "%40");
          m_at_sign_seen = true;
          for (char b : m_buffer) {
            if (b == ':' && !m_password_token_seen) {
              m_password_token_seen = true;
              continue;
            }
            append_percent_encoded(m_password_token_seen ? m_url.password : m_url.username,
                                   static_cast<unsigned char>(b), EncodeSet::Userinfo);
          }
          m_buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (m_at_sign_seen && m_buffer.empty()) return false;
          // Rewinds to the first buffered byte, since the loop's ++ adds one back, so Host
          // re-reads that text. After an '@', the buffer holds only what followed the '@'.
          m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
          m_buffer.clear();
          m_state = State::Host;
        } else {
          m_buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        if (c == ':' && !m_inside_brackets) {
          if (m_buffer.empty()) return false;
          if (!parse_host_buffer(special() ? url::HostKind::Special : url::HostKind::Opaque)) return false;
          m_buffer.clear();
          m_state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          // Steps back so that PathStart sees the terminator.
          --m_pointer;
          // A special URL needs a non-empty host; a non-special one hands even an empty buffer to
          // parse_host.
          if (special() && m_buffer.empty()) return false;
          if (!parse_host_buffer(special() ? url::HostKind::Special : url::HostKind::Opaque)) return false;
          m_buffer.clear();
          m_state = State::PathStart;
        } else {
          if (c == '[') m_inside_brackets = true;
          if (c == ']') m_inside_brackets = false;
          m_buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          m_port_value = m_port_value * 10 + static_cast<uint32_t>(c - '0');
          // Checked after every digit, so the value never exceeds 655359 and uint32_t cannot
          // overflow.
          if (m_port_value > 65535) return false;
          m_port_digits = true;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (m_port_digits) {
            const int default_port = special_scheme_port(m_url.scheme);
            m_url.port = static_cast<int32_t>(m_port_value) == default_port ? -1 : static_cast<int32_t>(m_port_value);
          }
          m_state = State::PathStart;
          --m_pointer;
        } else {
          return false;
        }
        break;

      case State::File:
        set_scheme("file");
        // A file URL always gets a host, possibly empty; the branches below may replace it with
        // the base's.
        m_url.has_host = true;
        m_url.host.clear();
        if (c == '/' || c == '\\') {
          m_state = State::FileSlash;
        } else if (m_base && m_base->scheme() == "file") {
          m_url.host.assign(m_base->hostname());
          m_url.has_host = m_base->has_host();
          m_url.path.assign(m_base->pathname());
          copy_base_query();
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != kEof) {
            m_url.has_query = false;
            m_url.query.clear();
            // A relative drive letter such as "c:/x" replaces the base path instead of being
            // resolved against it.
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              m_url.path.clear();
            }
            m_state = State::Path;
            --m_pointer;
          }
        } else {
          m_state = State::Path;
          --m_pointer;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          m_state = State::FileHost;
        } else {
          if (m_base && m_base->scheme() == "file") {
            m_url.host.assign(m_base->hostname());
            m_url.has_host = m_base->has_host();
            const std::string_view base_path = m_base->pathname();
            if (!starts_with_windows_drive_letter(from_pointer()) && base_path.size() >= 3 &&
                is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
                (base_path.size() == 3 || base_path[3] == '/')) {
              m_url.path.append(base_path.substr(0, 3));
            }
          }
          m_state = State::Path;
          --m_pointer;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --m_pointer;
          if (is_windows_drive_letter(m_buffer)) {
            // A drive letter, not a host: the path state takes the buffer.
            m_state = State::Path;
          } else if (m_buffer.empty()) {
            m_url.has_host = true;
            m_url.host.clear();
            m_state = State::PathStart;
          } else {
            if (!parse_host_buffer(url::HostKind::Special)) return false;
            if (m_url.host == "localhost") m_url.host.clear();
            m_buffer.clear();
            m_state = State::PathStart;
          }
        } else {
          m_buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (special()) {
          m_state = State::Path;
          // Special URLs consume one leading '/' or '\' here; any other code point is re-read by
          // Path.
          if (c != '/' && c != '\\') --m_pointer;
        } else if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          m_state = State::Path;
          if (c != '/') --m_pointer;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          // Example: for "/a/b/.." the buffer holds ".." at kEof, so "/a/b" shortens to "/a".
          // Because no slash follows, a '/' is then added, giving "/a/".
          if (is_double_dot_segment(m_buffer)) {
            shorten_path();
            if (!slash) m_url.path.push_back('/');
          } else if (is_single_dot_segment(m_buffer)) {
            if (!slash) m_url.path.push_back('/');
          } else {
            // Only the first segment of a file path can be a drive letter, and "C|" is normalised
            // to "C:".
            if (m_url.scheme == "file" && m_url.path.empty() && is_windows_drive_letter(m_buffer)) {
              m_buffer[1] = ':';
            }
            m_url.path.push_back('/');
            m_url.path.append(m_buffer);
          }
          m_buffer.clear();
          if (c == '?') start_query();
          if (c == '#') start_fragment();
        } else {
          // Segments collect bytes that are already encoded, so the dot checks match "%2e" exactly
          // as it was written.
          append_percent_encoded(m_buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c == ' ') {
          // A space right before the query or fragment would be lost to
          // trimming when the serialisation is parsed again.
          const int next = at(m_pointer + 1);
          if (next == '?' || next == '#') {
            m_url.path.append("%20");
          } else {
            m_url.path.push_back(' ');
          }
        } else if (c != kEof) {
          // Only controls and non-ASCII bytes are encoded in an opaque path.
          append_percent_encoded(m_url.path, static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          append_percent_encoded(m_url.query, static_cast<unsigned char>(c),
                                 special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        if (c != kEof) append_percent_encoded(m_url.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
        break;
    }
    // Stops once a state has run with the pointer at or past the end; a state that stepped back
    // gets kEof again on the next pass.
    if (m_pointer >= static_cast<std::ptrdiff_t>(m_input.size())) break;
  }
  return true;
}

// Appends the components in order and records each offset as it goes, so every offset is a byte
// position in m_href.
Url UrlParser::serialize(const UrlRecord& url) {
  Url out;
  std::string& href = out.m_href;
  href.reserve(url.scheme.size() + url.username.size() + url.password.size() + url.host.size() +
               url.path.size() + url.query.size() + url.fragment.size() + 16);
  href.append(url.scheme);
  out.m_scheme_end = static_cast<uint32_t>(href.size());
  href.push_back(':');
  const auto here = [&] { return static_cast<uint32_t>(href.size()); };
  if (url.has_host) {
    href.append("//");
    out.m_username_start = here();
    href.append(url.username);
    out.m_username_end = here();
    // A ':' is written only for a non-empty password, and an '@' only when there is userinfo. The
    // username and password offsets still mark empty ranges in those cases.
    if (!url.password.empty()) href.push_back(':');
    out.m_password_start = here();
    href.append(url.password);
    out.m_password_end = here();
    if (!url.username.empty() || !url.password.empty()) href.push_back('@');
    out.m_host_start = here();
    href.append(url.host);
    out.m_host_end = here();
    if (url.port >= 0) {
      href.push_back(':');
      href.append(std::to_string(url.port));
    }
  } else {
    // Without a host, every authority offset collapses to the position just after the scheme's
    // ':'.
    out.m_username_start = out.m_username_end = out.m_password_start = out.m_password_end = here();
    out.m_host_start = out.m_host_end = here();
    // "/." keeps a path that starts with an empty segment from reading as a host.
    if (!url.opaque_path && url.path.starts_with("//")) href.append("/.");
  }
  // Taken after any inserted "/.", so a view starting here excludes it.
  out.m_path_start = here();
  href.append(url.path);
  if (url.has_query) {
    // m_query_start points at the '?' itself, which is why query() starts one byte later.
    out.m_query_start = here();
    href.push_back('?');
    href.append(url.query);
  }
  if (url.has_fragment) {
    out.m_fragment_start = here();
    href.push_back('#');
    href.append(url.fragment);
  }
  out.m_port = url.port;
  out.m_has_host = url.has_host;
  out.m_opaque_path = url.opaque_path;
  return out;
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  // The scratch state is thread_local, so each thread reuses its own; the returned Url owns its
  // href.
  thread_local UrlRecord record;
  thread_local std::string buffer;
  thread_local std::string cleaned;
  record.clear();
  buffer.clear();
  // text points either into input or into cleaned, both of which outlive the parser.
  const std::string_view text = clean_input(input, cleaned);
  UrlParser parser(text, base, record, buffer);
  if (!parser.run()) return std::nullopt;
  return UrlParser::serialize(record);
}

uint32_t Url::query_end() const {
  return m_fragment_start != kNone ? m_fragment_start : static_cast<uint32_t>(m_href.size());
}

uint32_t Url::path_end() const { return m_query_start != kNone ? m_query_start : query_end(); }

// The host view runs up to the path, so it includes ":port" when a port is present.
std::string_view Url::host() const { return m_has_host ? view(m_host_start, m_path_start) : std::string_view{}; }

std::string_view Url::port() const { return m_port >= 0 ? view(m_host_end + 1, m_path_start) : std::string_view{}; }

std::optional<uint16_t> Url::port_number() const {
  if (m_port < 0) return std::nullopt;
  return static_cast<uint16_t>(m_port);
}

std::string_view Url::search() const {
  // A bare "?" yields an empty search, just like an absent query; query() still tells the two
  // apart.
  if (m_query_start == kNone || query_end() - m_query_start <= 1) return {};
  return view(m_query_start, query_end());
}

std::string_view Url::hash() const {
  if (m_fragment_start == kNone || m_href.size() - m_fragment_start <= 1) return {};
  return view(m_fragment_start, static_cast<uint32_t>(m_href.size()));
}

std::optional<std::string_view> Url::query() const {
  if (m_query_start == kNone) return std::nullopt;
  return view(m_query_start + 1, query_end());
}

std::optional<std::string_view> Url::fragment() const {
  if (m_fragment_start == kNone) return std::nullopt;
  return view(m_fragment_start + 1, static_cast<uint32_t>(m_href.size()));
}

bool Url::is_special() const { return special_scheme_port(scheme()) >= 0; }

void Url::set_pathname(std::string_view path) {
  if (m_opaque_path) return;
  // Parse the unchanged front of this URL with the new path behind it. The path
  // state would stop at "?" and "#" and the parser would trim trailing controls
  // and spaces, so those are encoded first, as the pathname setter's own parse
  // would encode them; tabs and newlines go, as they would there.
  std::string text(view(0, m_path_start));
  // The same "/." rule as serialize, so a hostless path beginning with "//" is not read as an
  // authority.
  if (!m_has_host && path.starts_with("//")) text.append("/.");
  const bool special = is_special();
  // A '/' is added when the new path starts with neither '/' nor, for special URLs, '\'. An empty
  // path gets one only when the URL is special or hostless.
  if (path.empty() ? (special || !m_has_host) : !(path[0] == '/' || (special && path[0] == '\\'))) {
    text.push_back('/');
  }
  for (char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '?' || c == '#' || b <= 0x20) {
      append_percent_encoded(text, b, EncodeSet::Path);
    } else {
      text.push_back(c);
    }
  }
  // The old query and fragment follow the new path unchanged.
  text.append(view(path_end(), static_cast<uint32_t>(m_href.size())));
  std::optional<Url> replaced = parse(text);
  // If the new text does not parse, the URL stays as it was.
  if (replaced) *this = std::move(*replaced);
}

void Url::clear_query() {
  if (m_query_start == kNone) return;
  // removed spans from the '?' to the end of the query, and only the fragment lies after it.
  const uint32_t removed = query_end() - m_query_start;
  m_href.erase(m_query_start, removed);
  if (m_fragment_start != kNone) m_fragment_start -= removed;
  m_query_start = kNone;
}

void Url::clear_password() {
  if (m_password_end == m_password_start) return;
  // The ":" before the password goes with it, and so does the "@" when no
  // user name is left in front of it.
  const uint32_t from = m_username_end;
  const uint32_t removed = m_password_end - from + (m_username_end == m_username_start ? 1 : 0);
  m_href.erase(from, removed);
  m_password_start = m_password_end = from;
  m_host_start -= removed;
  m_host_end -= removed;
  m_path_start -= removed;
  if (m_query_start != kNone) m_query_start -= removed;
  if (m_fragment_start != kNone) m_fragment_start -= removed;
}

void Url::clear_fragment() {
  if (m_fragment_start == kNone) return;
  // The fragment is last, so cutting at its '#' removes it without moving any other offset.
  m_href.resize(m_fragment_start);
  m_fragment_start = kNone;
}

}  // namespace wispane
