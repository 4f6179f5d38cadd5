/*
 * Checks a tray description before any backend builds it: distinct non-empty item ids, and an
 * in-memory icon whose pixel bytes match its size.
 */
#include "platform/tray.h"

#include <set>

namespace wispane {

bool is_empty_icon(const WindowIcon& icon) { return icon.width == 0 && icon.height == 0 && icon.rgba.empty(); }

Status validate_tray_description(const TrayDescription& description) {
  std::set<std::string_view> ids;
  for (const auto& entry : description.menu) {
    if (entry.kind == TrayMenuEntry::Kind::Separator) continue;
    if (entry.id.empty()) return Error{"托盘菜单项缺少 ID：" + entry.text};
    // Clicks are told apart by id alone, so two items may not share one.
    if (!ids.insert(entry.id).second) return Error{"托盘菜单项 ID 重复：" + entry.id};
  }
  // An empty 0 x 0 image counts as no icon.
  if (const auto* image = std::get_if<WindowIcon>(&description.icon); image && !is_empty_icon(*image)) {
    // Four RGBA bytes per pixel in 64-bit arithmetic: a 16 x 16 image needs 1024 bytes.
    const std::uint64_t expected = std::uint64_t{image->width} * image->height * 4;
    if (image->width == 0 || image->height == 0 || image->rgba.size() != expected) {
      return Error{"托盘图标数据无效"};
    }
  }
  return ok();
}

}  // namespace wispane
