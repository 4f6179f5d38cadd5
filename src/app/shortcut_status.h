#pragma once

// The global shortcut's runtime state: the text last registered or tried and the
// error of that registration. "Ready" means the status lock is usable and there
// is no error. A poisoned status lock never fails anything: readers fall back to
// the default text and not ready, the writer skips.

#include <variant>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.h"

namespace wispane {

inline constexpr std::string_view kDefaultShortcut = "Ctrl+Alt+B";

struct ShortcutState {
  std::string shortcut{kDefaultShortcut};
  std::optional<std::string> shortcut_error;
};

class ShortcutStatus {
 public:
  ShortcutStatus() : status("快捷键状态不可用") {}
  ShortcutStatus(const ShortcutStatus&) = delete;
  ShortcutStatus& operator=(const ShortcutStatus&) = delete;

  Guarded<ShortcutState> status;
  // Serialises shortcut changes from start to end; a Guarded without data so that
  // a change that failed half-way makes later changes refuse.
  Guarded<std::monostate> update_lock{"快捷键设置正在被其他操作占用"};
};

bool is_shortcut_ready(ShortcutStatus& status);
std::string current_shortcut(ShortcutStatus& status);
// None when there is no error or the status lock is unusable.
std::optional<std::string> current_shortcut_error(ShortcutStatus& status);
void set_shortcut_status(ShortcutStatus& status, std::string shortcut, std::optional<std::string> error);

}  // namespace wispane
