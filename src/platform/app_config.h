#pragma once

// The build-time configuration the application is built from (its values live
// in config/): identity, the declared windows, the content security policy of
// the local pages, the default window icon and the embedded page assets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/window.h"

namespace wispane {

// The program's own pages, stored compressed and decompressed when served.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The served bytes of the asset under `key` (a path such as "/index.html",
  // matched exactly), none for an unknown key, or an error when the stored
  // bytes cannot be decompressed.
  virtual std::optional<Result<std::string>> read(std::string_view key) const = 0;
  virtual std::vector<std::string> keys() const = 0;
};

struct WindowIcon {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width × height × 4 bytes, rows top to bottom, not premultiplied
};

// Whether a kind of page may be drawn with GPU compositing.
enum class Compositing {
  EngineDefault,  // the engine decides per page
  Never,          // plain software drawing
  // The engine decides per page where GL is drawn in hardware, plain
  // software drawing where the CPU would draw it (see hardware_gl.h).
  WithHardwareGl,
};

struct AppConfig {
  std::string product_name;  // "Wispane"
  std::string version;       // "0.1.7"
  std::string identifier;    // "com.maruvo.wispane"

  // Created in this order when the event loop is ready, before set-up runs.
  std::vector<WindowSettings> windows;

  // The configured policy, without script-src (the serving adds it).
  std::string content_security_policy;
  // Hash sources ('sha256-<base64>') allowed on every HTML page, and per page key.
  std::vector<std::string> script_hashes_all_pages;
  std::vector<std::pair<std::string, std::vector<std::string>>> script_hashes_by_page;

  // The program's own pages are simple documents; the remote pages are not,
  // but compositing them pays only where a GPU does the work.
  Compositing local_page_compositing = Compositing::Never;
  Compositing content_page_compositing = Compositing::WithHardwareGl;

  // The pages' font stack as their style sheet declares it (`--font`); the
  // pages get it without the families the machine cannot give them.
  std::string page_font_stack;

  WindowIcon default_window_icon;
  const AssetSource* assets = nullptr;  // static; lives for the whole process
};

// The policy header of an HTML answer for `key`: the configured text followed by
// "; script-src 'self'" and the page's hash sources.
std::string html_content_security_policy(const AppConfig& config, std::string_view key);

}  // namespace wispane
