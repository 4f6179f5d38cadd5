#include <brotli/decode.h>

#include <cstring>

#include "config/embedded_assets.h"

namespace wispane::config {

std::optional<Result<std::string>> BrotliAssetSource::read(std::string_view key) const {
  for (const EmbeddedAsset& asset : m_table) {
    if (key != asset.key) continue;
    std::string bytes(asset.size, '\0');
    size_t decoded = asset.size;
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        asset.compressed_size, asset.compressed, &decoded, reinterpret_cast<uint8_t*>(bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size)
      return Result<std::string>(Error{"内嵌页面资源已损坏：" + std::string(key)});
    return Result<std::string>(std::move(bytes));
  }
  return std::nullopt;
}

std::vector<std::string> BrotliAssetSource::keys() const {
  std::vector<std::string> keys;
  for (const EmbeddedAsset& asset : m_table) keys.emplace_back(asset.key);
  return keys;
}

}  // namespace wispane::config
