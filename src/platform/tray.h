#pragma once

// The tray facility: one icon in the notification area with a menu of plain
// items and separators. The facility owns the icon for the rest of the run once
// it is built; menu clicks reach the handler with the item id on the main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace wispane {

struct TrayMenuEntry {
  enum class Kind { Item, Separator };
  Kind kind = Kind::Item;
  std::string id;    // items only
  std::string text;  // items only

  static TrayMenuEntry item(std::string id, std::string text) {
    return {Kind::Item, std::move(id), std::move(text)};
  }
  static TrayMenuEntry separator() { return {Kind::Separator, {}, {}}; }
};

// Straight (not premultiplied) RGBA, 4 bytes per pixel, rows top to bottom.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// No image, an image in memory, or the path of an image file.
using TrayIconSource = std::variant<std::monostate, RgbaImage, std::string>;

struct TrayDescription {
  std::string id;
  std::string title;  // also the tooltip
  TrayIconSource icon;
  std::vector<TrayMenuEntry> menu;
};

using TrayMenuHandler = std::function<void(const std::string& item_id)>;

inline constexpr std::string_view k_tray_already_built_error = "托盘图标已创建";

// Checks what every backend needs before it builds anything: item ids present
// and distinct, an in-memory image whose size matches its pixels.
Status validate_tray_description(const TrayDescription& description);

class Tray {
 public:
  virtual ~Tray() = default;

  // Builds the menu entries in order, then the menu, then the icon. Fails with
  // the first error text; nothing stays on screen after a failure. A second
  // build fails with k_tray_already_built_error.
  virtual Status build(TrayDescription description, TrayMenuHandler handler) = 0;
};

}  // namespace wispane
