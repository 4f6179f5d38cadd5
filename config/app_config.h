#pragma once

// The program's build-time configuration: identity, the two declared windows,
// the content security policy of its pages, the default window icon and the
// embedded pages.

#include <string_view>

#include "platform/app_config.h"

namespace wispane::config {

inline constexpr std::string_view kProductName = "Wispane";
inline constexpr std::string_view kVersion = "0.1.7";
inline constexpr std::string_view kIdentifier = "com.maruvo.wispane";

// The policy of every embedded page, without the script-src that serving adds.
// connect-src names the bridge's pseudo-origin; our bridge does not use
// connections at all, so the pages can open none to anywhere real.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data: https: http:; style-src 'self'; connect-src ipc: "
    "wispane://ipc.localhost";

// 32 × 32 RGBA: a dark green tile with round corners holding the brand mark.
WindowIcon default_window_icon();

// The whole configuration; the asset table points at static data.
AppConfig build_app_config();

}  // namespace wispane::config
