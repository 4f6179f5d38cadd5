#pragma once

// minisign public keys and signatures, checked with Ed25519 (OpenSSL EVP).
//
// Public key: base64 of "Ed" + key id (8 bytes) + Ed25519 key (32 bytes),
// usually under an "untrusted comment:" line. Signature file:
//   untrusted comment: <text>
//   base64 of algorithm (2) + key id (8) + signature (64)
//   trusted comment: <text>
//   base64 of the global signature (64) over signature + trusted comment
// The algorithm "ED" signs the BLAKE2b-512 hash of the file, the legacy "Ed"
// signs the file itself. A release description often carries the signature
// file base64-encoded once more; both forms are read.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wispane {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm { Legacy, Prehashed };

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key file's text, its key line alone, or the key file base64-encoded.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// The signature file's text or the file base64-encoded.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Checks the key id, the signature of `data` and the trusted comment's
// signature. Each failure has its own text.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);

}  // namespace wispane
