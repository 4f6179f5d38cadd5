#include "platform/download_name.h"

#include "base/text.h"

namespace wispane {

namespace {

// Where the extension starts ("." included), or npos. A name's first character
// is never a dot here, so a dot at 0 cannot occur.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
  return dot;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a code
// point boundary (the text is valid UTF-8).
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const std::size_t separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);

  std::string clean;
  for (std::size_t pos = 0; pos < suggested.size();) {
    const char32_t cp = decode_utf8(suggested, pos);
    if (!is_control_character(cp)) append_utf8(clean, cp);
  }
  // A leading dot hides the file (and "." or ".." name folders); blanks around
  // a name only mislead.
  std::size_t begin = 0;
  while (begin < clean.size()) {
    std::size_t next = begin;
    const char32_t cp = decode_utf8(clean, next);
    if (cp != '.' && !is_unicode_white_space(cp)) break;
    begin = next;
  }
  std::string name = trim_unicode(std::string_view(clean).substr(begin));
  if (name.empty()) return std::string(kDefaultDownloadName);

  if (name.size() > kMaxDownloadNameBytes) {
    const std::size_t ext = extension_start(name);
    std::string_view extension;
    // An extension longer than a few dozen bytes is not one worth keeping whole.
    if (ext != std::string::npos && name.size() - ext <= 32) extension = std::string_view(name).substr(ext);
    std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
    std::string cut(utf8_prefix(stem, kMaxDownloadNameBytes - extension.size()));
    cut += extension;
    name = trim_unicode(cut);
    if (name.empty() || name.front() == '.') return std::string(kDefaultDownloadName);
  }
  return name;
}

std::string numbered_download_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::size_t ext = extension_start(name);
  const std::string_view stem = ext == std::string_view::npos ? name : name.substr(0, ext);
  const std::string_view extension = ext == std::string_view::npos ? std::string_view() : name.substr(ext);
  std::string numbered(stem);
  numbered += " (" + std::to_string(n) + ")";
  numbered += extension;
  return numbered;
}

bool is_allowed_download_source(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = ascii_lower(address.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob";
}

}  // namespace wispane
