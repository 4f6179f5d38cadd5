/*
 * Tests validate_tray_description, which checks a tray's menu item IDs and icon pixels and returns
 * the Chinese error message for the problem it finds. menu_of wraps entries in a description with
 * fixed names and no icon.
 */
#include <gtest/gtest.h>

#include "platform/tray.h"

namespace wispane {
namespace {

TrayDescription menu_of(std::vector<TrayMenuEntry> entries) {
  return TrayDescription{"wispane", "Wispane", std::monostate{}, std::move(entries)};
}

TEST(TrayDescription, ItemsWithDistinctIdsAndSeparatorsPass) {
  // Consecutive separators are allowed, because only items carry IDs that must be present and
  // distinct.
  auto d = menu_of({TrayMenuEntry::item("a", "甲"), TrayMenuEntry::separator(), TrayMenuEntry::separator(),
                    TrayMenuEntry::item("b", "乙")});
  EXPECT_TRUE(validate_tray_description(d).has_value());
}

TEST(TrayDescription, RefusesMissingOrRepeatedItemIds) {
  auto missing = validate_tray_description(menu_of({TrayMenuEntry::item("", "甲")}));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "托盘菜单项缺少 ID：甲");
  auto repeated =
      validate_tray_description(menu_of({TrayMenuEntry::item("a", "甲"), TrayMenuEntry::item("a", "乙")}));
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error(), "托盘菜单项 ID 重复：a");
}

TEST(TrayDescription, RefusesPixelsThatDoNotMatchTheImageSize) {
  auto d = menu_of({});
  // A 2x2 image at four bytes per pixel needs 2*2*4 = 16 bytes, so this passes and the 15-byte
  // case below fails.
  d.icon = WindowIcon{2, 2, std::vector<std::uint8_t>(16, 0xff)};
  EXPECT_TRUE(validate_tray_description(d).has_value());
  // A 0x0 icon with no bytes counts as having no icon.
  d.icon = WindowIcon{0, 0, {}};
  EXPECT_TRUE(validate_tray_description(d).has_value()) << "a configuration without an icon";
  // The bad icons are a short buffer, bytes with no size, one zero side, and very large sides with
  // 16 bytes; each gets the same message.
  for (WindowIcon bad : {WindowIcon{2, 2, std::vector<std::uint8_t>(15)}, WindowIcon{0, 0, {0, 0, 0, 0}},
                         WindowIcon{0, 4, {}},
                        WindowIcon{0x10000, 0x10000, std::vector<std::uint8_t>(16)}}) {
    d.icon = bad;
    auto result = validate_tray_description(d);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "托盘图标数据无效");
  }
}

}  // namespace
}  // namespace wispane
