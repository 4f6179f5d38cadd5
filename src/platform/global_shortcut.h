#pragma once

// The global-shortcut facility: a system-wide key combination written as text
// ("Ctrl+Alt+B"), registered with a handler, unregistered one by one or all at
// once. The text forms are the ones the settings page's recorder writes
// ("Command", "Ctrl", "Alt"/"Option", "Shift" with a letter, digit, F1-F12 or
// a named key) and the common aliases "Control", "Super", "Meta", "CmdOrCtrl".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wispane {

// Modifier bits of a combination; the order of the values is the order in which
// the canonical text names them.
enum ShortcutModifier : std::uint8_t {
  kModifierCommand = 1 << 0,  // the Command/Windows key (Super on X11)
  kModifierCtrl = 1 << 1,
  kModifierAlt = 1 << 2,
  kModifierShift = 1 << 3,
};

// One parsed combination: a set of modifiers and one key, the key by its
// canonical name ("B", "7", "F5", "ArrowUp", "Space", ...).
struct KeyCombination {
  std::uint8_t modifiers = 0;
  std::string key;

  // "Command+Ctrl+Alt+Shift+B" order; equal combinations give equal texts.
  std::string to_text() const;
  friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
  friend auto operator<=>(const KeyCombination&, const KeyCombination&) = default;
};

// Parses a shortcut text. Modifier names, aliases and key names are matched
// without regard to case, and blanks around each part are ignored; modifiers may
// come in any order, exactly one key is required.
Result<KeyCombination> parse_key_combination(std::string_view text);

// Error texts shared by every backend (and the fake), so that callers and tests
// see the same words whichever backend answers.
inline constexpr std::string_view kShortcutTakenText = "该组合键已被其他程序占用";
inline constexpr std::string_view kShortcutAlreadyRegisteredText = "该组合键已注册";
inline constexpr std::string_view kShortcutNotRegisteredText = "该组合键未注册";
inline constexpr std::string_view kShortcutNoX11Text = "全局快捷键需要 X11 显示";

enum class ShortcutEvent { Pressed, Released };

// Called on the main thread for each press (and, where the system reports
// them, each release) of a registered combination.
using ShortcutHandler = std::function<void(const KeyCombination&, ShortcutEvent)>;

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;

  // Parses `text` and registers the combination system-wide. Fails with the
  // parser's text, kShortcutTakenText when another program holds it,
  // kShortcutAlreadyRegisteredText when this program does.
  virtual Status register_shortcut(std::string_view text, ShortcutHandler handler) = 0;
  // Parses `text` again, releases that combination and drops its handler.
  virtual Status unregister_shortcut(std::string_view text) = 0;
  // Releases every combination this program registered.
  virtual Status unregister_all() = 0;
};

}  // namespace wispane
