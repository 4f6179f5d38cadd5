#include "platform/updater/base64.h"

namespace wispane {
namespace {

constexpr std::string_view k_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    int v[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4 - pad; ++k) {
      v[k] = sextet(text[i + static_cast<size_t>(k)]);
      if (v[k] < 0) return std::nullopt;
    }
    unsigned bits = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    // Bits beyond the encoded bytes must be zero, so that each byte string has
    // exactly one encoding.
    if ((pad == 1 && (bits & 0xFF) != 0) || (pad == 2 && (bits & 0xFFFF) != 0)) return std::nullopt;
    out.push_back(static_cast<char>((bits >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned bits = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) bits |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) bits |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
    out.push_back(k_alphabet[(bits >> 18) & 63]);
    out.push_back(k_alphabet[(bits >> 12) & 63]);
    out.push_back(n > 1 ? k_alphabet[(bits >> 6) & 63] : '=');
    out.push_back(n > 2 ? k_alphabet[bits & 63] : '=');
  }
  return out;
}

}  // namespace wispane
