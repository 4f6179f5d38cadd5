#pragma once

// A URL as the WHATWG URL Standard (https://url.spec.whatwg.org/) parses and
// serialises it. The whole serialisation is kept in one string with the
// component offsets beside it, so every accessor is a view into href().

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wispane {

class Url {
 public:
  // The basic URL parser without state override, against an optional base URL.
  // Input is UTF-8; invalid sequences are read as U+FFFD.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

  const std::string& href() const { return m_href; }
  // The scheme in lower case, without ":".
  std::string_view scheme() const { return view(0, m_scheme_end); }
  std::string_view username() const { return view(m_username_start, m_username_end); }
  std::string_view password() const { return view(m_password_start, m_password_end); }
  // The host with ":port" when there is a port; empty when there is no host.
  std::string_view host() const;
  // The serialised host alone; empty when there is none (or it is empty).
  std::string_view hostname() const { return view(m_host_start, m_host_end); }
  // The port in decimal; empty when there is none (a scheme's default port is
  // never kept).
  std::string_view port() const;
  std::optional<uint16_t> port_number() const;
  std::string_view pathname() const { return view(m_path_start, path_end()); }
  // "?query", or empty when the query is absent or empty.
  std::string_view search() const;
  // "#fragment", or empty when the fragment is absent or empty.
  std::string_view hash() const;
  // The query and fragment without their marks; none when absent.
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;

  // True when the URL has a host (possibly the empty host of a file URL).
  bool has_host() const { return m_has_host; }
  bool has_opaque_path() const { return m_opaque_path; }
  bool is_special() const;

  // The pathname setter: parses `path` as a path of this URL and replaces the
  // old one. A URL with an opaque path is left as it is.
  void set_pathname(std::string_view path);
  void clear_query();
  void clear_fragment();
  // The password setter given the empty string: the password goes, the user
  // name stays ("http://user:pass@host/" becomes "http://user@host/").
  void clear_password();

  friend bool operator==(const Url& a, const Url& b) { return a.m_href == b.m_href; }

 private:
  friend class UrlParser;
  static constexpr uint32_t kNone = UINT32_MAX;

  Url() = default;
  std::string_view view(uint32_t start, uint32_t end) const {
    return std::string_view(m_href).substr(start, end - start);
  }
  uint32_t path_end() const;
  uint32_t query_end() const;

  std::string m_href;
  uint32_t m_scheme_end = 0;
  uint32_t m_username_start = 0;
  uint32_t m_username_end = 0;
  uint32_t m_password_start = 0;
  uint32_t m_password_end = 0;
  uint32_t m_host_start = 0;
  uint32_t m_host_end = 0;
  uint32_t m_path_start = 0;
  uint32_t m_query_start = kNone;     // at the "?"
  uint32_t m_fragment_start = kNone;  // at the "#"
  int32_t m_port = -1;
  bool m_has_host = false;
  bool m_opaque_path = false;
};

}  // namespace wispane
