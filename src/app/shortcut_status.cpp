/*
 * Reads and writes ShortcutStatus, each function taking the status lock only for its own access.
 * When the lock cannot be taken, readers answer the default text, not ready, or no error, and the
 * writer changes nothing.
 */
#include "app/shortcut_status.h"

namespace wispane {

bool is_shortcut_ready(ShortcutStatus& status) {
  auto state = status.status.lock();
  return state && !(*state)->shortcut_error.has_value();
}

std::string current_shortcut(ShortcutStatus& status) {
  auto state = status.status.lock();
  if (!state) return std::string(kDefaultShortcut);
  return (*state)->shortcut;
}

std::optional<std::string> current_shortcut_error(ShortcutStatus& status) {
  auto state = status.status.lock();
  if (!state) return std::nullopt;
  return (*state)->shortcut_error;
}

void set_shortcut_status(ShortcutStatus& status, std::string shortcut, std::optional<std::string> error) {
  auto state = status.status.lock();
  if (!state) return;
  (*state)->shortcut = std::move(shortcut);
  (*state)->shortcut_error = std::move(error);
}

}  // namespace wispane
