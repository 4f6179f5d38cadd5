#include "platform/updater/base64.h"

#include <openssl/evp.h>

#include <climits>

#include "base/check.h"

namespace wispane {

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  // OpenSSL's block decoder forgives more than we accept (white space around
  // the text, bits beyond the encoded bytes), and writes zeros for the padding.
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (decoded < 0 || static_cast<size_t>(decoded) != out.size()) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < out.size() && text[text.size() - 1 - padding] == '=') ++padding;
  out.resize(out.size() - padding);
  // Strict: only the one encoding of the bytes is accepted, so every byte
  // string has exactly one text.
  if (base64_encode(out) != text) return std::nullopt;
  return out;
}

std::string base64_encode(std::string_view bytes) {
  WISPANE_CHECK(bytes.size() <= INT_MAX / 4 * 3, "base64_encode is given fewer bytes than OpenSSL counts in an int");
  // Four characters for every three bytes begun, and the final NUL OpenSSL writes.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

}  // namespace wispane
