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
#include "platform/app_config.h"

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

// No image, an image in memory (the configuration's default window icon), or
// the path of an image file. A 0 x 0 image without pixels (a configuration
// without an icon) counts as no image.
using TrayIconSource = std::variant<std::monostate, WindowIcon, std::string>;

struct TrayDescription {
  std::string id;
  std::string title;  // also the tooltip
  TrayIconSource icon;
  std::vector<TrayMenuEntry> menu;
};

using TrayMenuHandler = std::function<void(const std::string& item_id)>;

inline constexpr std::string_view kTrayAlreadyBuiltText = "托盘图标已创建";

bool is_empty_icon(const WindowIcon& icon);

// Checks what every backend needs before it builds anything: item ids present
// and distinct, an in-memory image whose size matches its pixels.
Status validate_tray_description(const TrayDescription& description);

class Tray {
 public:
  virtual ~Tray() = default;

  // Builds the menu entries in order, then the menu, then the icon. Fails with
  // the first error text; nothing stays on screen after a failure. A second
  // build fails with kTrayAlreadyBuiltText.
  virtual Status build(TrayDescription description, TrayMenuHandler handler) = 0;
};

}  // namespace wispane
