#pragma once

// The embedded page assets: each built page file stored as one brotli stream,
// found by its exact key and decompressed when served. The tables are written
// at build time by config/embed_assets.py.

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_config.h"

namespace wispane::config {

struct EmbeddedAsset {
  const char* key;                 // "/index.html"
  const unsigned char* compressed;
  size_t compressed_size;
  size_t size;                     // the served size
};

class BrotliAssetSource final : public AssetSource {
 public:
  explicit BrotliAssetSource(std::span<const EmbeddedAsset> table) : m_table(table) {}
  std::optional<Result<std::string>> read(std::string_view key) const override;
  std::vector<std::string> keys() const override;

 private:
  std::span<const EmbeddedAsset> m_table;
};

// One embedded page set with the script hash sources of its policy.
struct EmbeddedPages {
  BrotliAssetSource assets;
  std::vector<std::string> script_hashes_all_pages;
  std::vector<std::pair<std::string, std::vector<std::string>>> script_hashes_by_page;
};

}  // namespace wispane::config
