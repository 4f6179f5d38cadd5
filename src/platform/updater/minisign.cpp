/*
 * Reads minisign public keys and signature files and verifies them with Ed25519 through OpenSSL's
 * EVP interface. Both public parsers trim the text and accept either the plain file, recognised by
 * its untrusted comment line, or that file base64-encoded once more; a key may also be given as
 * the bare base64 key line. Decoded fields are copied at fixed offsets into fixed-size arrays once
 * their lengths are checked. verify_minisign checks the key id, then the signature over the data
 * or its BLAKE2b-512 hash, then the global signature over signature and trusted comment, and stops
 * at the first failure.
 */
#include "platform/updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/updater/base64.h"

namespace wispane {
namespace {

constexpr std::string_view k_untrusted_prefix = "untrusted comment:";
constexpr std::string_view k_trusted_prefix = "trusted comment: ";

// Only space, tab, CR and LF count as white space here.
std::string_view trim_ascii(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Lines without their "\n" or "\r\n" ending, as minisign reads them.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t at = text.find('\n');
    std::string_view line = text.substr(0, at);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A last line without a newline is still returned, and a final newline adds no empty line,
    // because the loop stops once the remainder is empty: "a\n" gives just "a".
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return lines;
}

// Precondition: bytes holds at least N bytes; callers slice it from a decoded buffer whose length
// they have checked.
template <size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

// A text that is not the file itself may be the file base64-encoded once more.
std::optional<std::string> unwrap_base64_file(std::string_view text) {
  // The wrapped form is taken only if the whole text decodes strictly and the result starts with
  // the untrusted comment prefix; otherwise the caller tries its other forms.
  auto decoded = base64_decode(trim_ascii(text));
  if (decoded && decoded->starts_with(k_untrusted_prefix)) return decoded;
  return std::nullopt;
}

Result<MinisignPublicKey> parse_key_line(std::string_view line) {
  auto bytes = base64_decode(trim_ascii(line));
  // 42 bytes are 2 for "Ed", 8 for the key id and 32 for the key.
  if (!bytes || bytes->size() != 42) return Error{"签名公钥格式无效"};
  if (bytes->compare(0, 2, "Ed") != 0) return Error{"签名公钥不是 Ed25519 公钥"};
  MinisignPublicKey key;
  copy_bytes(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_bytes(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

Result<MinisignPublicKey> parse_key_file(std::string_view text) {
  // Only the first two lines are read; anything after the key line is ignored.
  auto lines = split_lines(trim_ascii(text));
  if (lines.size() < 2 || !lines[0].starts_with(k_untrusted_prefix)) return Error{"签名公钥格式无效"};
  return parse_key_line(lines[1]);
}

Result<MinisignSignature> parse_signature_file(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.size() < 4 || !lines[0].starts_with(k_untrusted_prefix) || !lines[2].starts_with(k_trusted_prefix))
    return Error{"签名格式无效"};
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return Error{"签名格式无效"};
  MinisignSignature out;
  // "ED" marks a signature over the BLAKE2b-512 hash and "Ed" one over the raw data; any other
  // pair is refused.
  if (sig->compare(0, 2, "ED") == 0) {
    out.algorithm = MinisignAlgorithm::Prehashed;
  } else if (sig->compare(0, 2, "Ed") == 0) {
    out.algorithm = MinisignAlgorithm::Legacy;
  } else {
    return Error{"签名算法不受支持"};
  }
  copy_bytes(out.key_id, std::string_view(*sig).substr(2, 8));
  copy_bytes(out.signature, std::string_view(*sig).substr(10, 64));
  // The comment is kept exactly as written after its prefix, with no trimming, because the global
  // signature covers these exact bytes.
  out.trusted_comment = std::string(lines[2].substr(k_trusted_prefix.size()));
  copy_bytes(out.global_signature, *global);
  return out;
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// A key object is built from the 32 raw bytes on each call; any OpenSSL failure reads as an
// invalid signature.
bool ed25519_verify(const MinisignPublicKey& key, const std::array<std::uint8_t, 64>& signature,
                    const unsigned char* message, size_t size) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // Ed25519 is a one-shot scheme: no digest is named here.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message, size) == 1;
}

// Returns nullopt when OpenSSL fails or reports a length other than 64.
std::optional<std::array<unsigned char, 64>> blake2b512(std::string_view data) {
  std::array<unsigned char, 64> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1 || size != 64)
    return std::nullopt;
  return digest;
}

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  std::string_view trimmed = trim_ascii(text);
  if (trimmed.empty()) return Error{"签名公钥为空"};
  // The wrapped form is tried before the bare key line. A bare line decodes to bytes starting with
  // "Ed", not the comment prefix, so it falls through to parse_key_line.
  if (trimmed.starts_with(k_untrusted_prefix)) return parse_key_file(trimmed);
  if (auto file = unwrap_base64_file(trimmed)) return parse_key_file(*file);
  return parse_key_line(trimmed);
}

// Unlike a key, a signature has no bare one-line form, so text that is neither the file nor the
// wrapped file is refused.
Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  std::string_view trimmed = trim_ascii(text);
  if (trimmed.starts_with(k_untrusted_prefix)) return parse_signature_file(trimmed);
  if (auto file = unwrap_base64_file(trimmed)) return parse_signature_file(*file);
  return Error{"签名格式无效"};
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data) {
  // The key id is compared first, so a signature made with another key gets its own message rather
  // than a generic invalid one.
  if (signature.key_id != key.key_id) return Error{"签名所用的密钥与配置的公钥不符"};

  bool valid = false;
  // Prehashed signs the 64-byte BLAKE2b-512 digest of the data, while Legacy hands the whole data
  // to Ed25519.
  if (signature.algorithm == MinisignAlgorithm::Prehashed) {
    auto digest = blake2b512(data);
    if (!digest) return Error{"无法计算安装包的摘要"};
    valid = ed25519_verify(key, signature.signature, digest->data(), digest->size());
  } else {
    valid = ed25519_verify(key, signature.signature, bytes_of(data), data.size());
  }
  if (!valid) return Error{"安装包签名无效"};

  // The trusted comment is signed together with the signature, so that it
  // cannot be swapped for another one.
  std::string global_message(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  // The message is the 64 signature bytes followed by the comment, which binds the comment to this
  // particular signature.
  global_message += signature.trusted_comment;
  if (!ed25519_verify(key, signature.global_signature, bytes_of(global_message), global_message.size()))
    return Error{"签名的可信注释无效"};
  return ok();
}

}  // namespace wispane
