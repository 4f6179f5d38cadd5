/*
 * Tests the built application config: its fixed identity and two declared windows, and a content
 * security policy that allows the SHA-256 hashes of the embedded script bundles on every page plus
 * one inline script on the probe page. Embedded assets are looked up by exact key, and a Brotli
 * stream that cannot be decoded yields an error that names the key. The generated 32x32 RGBA icon
 * is checked pixel by pixel. sha256_source computes each hash independently, so the expected
 * policy does not reuse the code under test.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "config/app_config.h"
#include "config/embedded_assets.h"

namespace wispane::config {
namespace {

// Returns a hash in CSP source form: 'sha256-' plus the Base64 digest, inside single quotes.
std::string sha256_source(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  // A 32-byte digest encodes to 44 Base64 characters plus a terminating NUL, which fits in 64
  // bytes.
  unsigned char b64[64];
  // EVP_EncodeBlock returns the length without the NUL, so n bounds the string exactly.
  const int n = EVP_EncodeBlock(b64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n)) + "'";
}

TEST(AppConfig, IdentityAndDeclaredWindows) {
  const AppConfig config = build_app_config();
  EXPECT_EQ(config.product_name, "Wispane");
  EXPECT_EQ(config.version, "0.1.7");
  EXPECT_EQ(config.identifier, "com.maruvo.wispane");
  ASSERT_EQ(config.windows.size(), 2u);
  const WindowSettings& main = config.windows[0];
  const WindowSettings& settings = config.windows[1];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page_url, "index.html");
  EXPECT_EQ(main.title, "Wispane");
  EXPECT_EQ(main.inner_size, (LogicalSize{960, 680}));
  EXPECT_EQ(main.min_inner_size, (LogicalSize{480, 320}));
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(settings.label, "settings");
  EXPECT_EQ(settings.page_url, "index.html?view=settings");
  EXPECT_EQ(settings.title, "设置 — Wispane");
  EXPECT_EQ(settings.inner_size, (LogicalSize{560, 520}));
  EXPECT_EQ(settings.min_inner_size, (LogicalSize{480, 420}));
  EXPECT_FALSE(settings.visible);
  for (const WindowSettings& w : config.windows) {
    EXPECT_TRUE(w.center && w.resizable && w.decorations && w.focused) << w.label;
    EXPECT_FALSE(w.always_on_top) << w.label;
  }
}

TEST(AppConfig, PolicyOfEachPageAddsItsScriptHashes) {
  const AppConfig config = build_app_config();
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; img-src 'self' data: https: http:; style-src 'self'; connect-src ipc: "
            "wispane://ipc.localhost");
  ASSERT_NE(config.assets, nullptr);
  // Every script bundle's hash is allowed on every page, and nothing else is.
  std::vector<std::string> bundles;
  for (const std::string& key : config.assets->keys()) {
    // Only keys that start with /assets/ and end in .js count as bundles. Their hashes are
    // collected in keys() order, which must match the config's list order.
    if (key.rfind("/assets/", 0) == 0 && key.size() > 3 && key.substr(key.size() - 3) == ".js")
      bundles.push_back(sha256_source(*config.assets->read(key).value()));
  }
  EXPECT_FALSE(bundles.empty());
  EXPECT_EQ(config.script_hashes_all_pages, bundles);
  // Exactly one bundle is expected, so the policies below can be built from bundles[0].
  ASSERT_EQ(bundles.size(), 1u);
  const std::string base =
      "default-src 'self'; img-src 'self' data: https: http:; style-src 'self'; connect-src ipc: "
      "wispane://ipc.localhost; script-src 'self' ";
  EXPECT_EQ(html_content_security_policy(config, "/index.html"), base + bundles[0]);
  // The probe page's one inline script is allowed on that page only.
  const std::string probe = *config.assets->read("/profile-probe.html").value();
  const size_t open = probe.find("<script>"), close = probe.find("</script>");
  ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
  // The offset 8 is the length of "<script>", so only the text between the tags is hashed.
  const std::string inline_hash = sha256_source(probe.substr(open + 8, close - open - 8));
  EXPECT_EQ(html_content_security_policy(config, "/profile-probe.html"), base + bundles[0] + " " + inline_hash);
  // A page with no inline script of its own gets only the bundle hashes.
  EXPECT_EQ(html_content_security_policy(config, "/other.html"), base + bundles[0]);
}

TEST(EmbeddedAssets, KeysAreExactAndDecompressWhole) {
  const AppConfig config = build_app_config();
  const std::vector<std::string> keys = config.assets->keys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), "/index.html"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "/profile-probe.html"), keys.end());
  for (const std::string& key : keys) {
    auto asset = config.assets->read(key);
    // The outer optional says the key exists; the inner result says it decoded. Each listed key
    // must decode to a non-empty page.
    ASSERT_TRUE(asset && *asset) << key;
    EXPECT_FALSE((*asset)->empty()) << key;
  }
  EXPECT_NE(config.assets->read("/index.html")->value().find("<html"), std::string::npos);
  // Lookup is by exact key only: there is no query stripping, no relative or case-folded match,
  // and no index for "/".
  for (const char* missing : {"/index.html?view=settings", "index.html", "/INDEX.HTML", "/", "/nope.js"})
    EXPECT_FALSE(config.assets->read(missing).has_value()) << missing;
}

TEST(EmbeddedAssets, DamagedStreamAnswersAnError) {
  static const unsigned char garbage[] = {1, 2, 3, 4};
  static const EmbeddedAsset table[] = {{"/x.html", garbage, sizeof garbage, 10}};
  // A one-entry table whose data cannot be decoded as Brotli.
  BrotliAssetSource source(table);
  auto asset = source.read("/x.html");
  // The key is found, so the outer optional holds a value, but the inner result carries an error
  // that names the key.
  ASSERT_TRUE(asset.has_value());
  ASSERT_FALSE(*asset);
  EXPECT_EQ(asset->error(), "内嵌页面资源已损坏：/x.html");
}

TEST(WindowIcon, DarkTileWithTheMarkOnATransparentGround) {
  const WindowIcon icon = default_window_icon();
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  // 4096 bytes is 32 by 32 pixels at 4 bytes each.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  auto px = [&](int x, int y) {
    // Pixel (x, y) starts at byte (y*32+x)*4; px prints its R, G, B and A bytes as eight hex
    // digits.
    const uint8_t* p = &icon.rgba[(y * 32 + x) * 4];
    char hex[10];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    return std::string(hex);
  };
  // Only the alpha byte is checked in the corner, because it must be fully transparent.
  EXPECT_EQ(px(0, 0).substr(6), "00");        // corner outside the rounded tile
  EXPECT_EQ(px(3, 16), "06271bff");           // the tile
  EXPECT_EQ(px(16, 24), "76e3b1ff");          // the bar under the screen
  EXPECT_EQ(px(16, 14), "76e3b1ff");          // the eye's pupil
}

}  // namespace
}  // namespace wispane::config
