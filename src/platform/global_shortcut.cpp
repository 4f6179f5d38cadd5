#include "platform/global_shortcut.h"

#include <array>
#include <optional>

namespace wispane {
namespace {

struct ModifierName {
  std::string_view name;
  std::uint8_t bit;
};

// The recorder's names first, then the aliases people write by hand.
constexpr std::array<ModifierName, 9> kModifierNames{{
    {"Command", kModifierCommand},
    {"Ctrl", kModifierCtrl},
    {"Alt", kModifierAlt},
    {"Option", kModifierAlt},
    {"Shift", kModifierShift},
    {"Control", kModifierCtrl},
    {"Super", kModifierCommand},
    {"Meta", kModifierCommand},
    // There is no Command key to prefer on Linux, so "Command or Ctrl" is Ctrl.
    {"CmdOrCtrl", kModifierCtrl},
}};

constexpr std::array<std::string_view, 15> kNamedKeys{
    "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "Backspace", "Delete", "End",   "Enter",
    "Escape",    "Home",      "Insert",    "PageDown", "PageUp",   "Space",  "Tab",
};

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<std::uint8_t> modifier_bit(std::string_view part) {
  for (const auto& m : kModifierNames) {
    if (equals_ignoring_case(part, m.name)) return m.bit;
  }
  return std::nullopt;
}

// The canonical key name of `part`, or nothing when it names no supported key.
std::optional<std::string> key_name(std::string_view part) {
  if (part.size() == 1) {
    char c = ascii_upper(part[0]);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c);
    return std::nullopt;
  }
  if ((part[0] == 'F' || part[0] == 'f') && part.size() <= 3) {
    int n = 0;
    for (char c : part.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // "F01" is not a key name; F1 to F12 are what keyboards and the recorder have.
    if (part[1] != '0' && n >= 1 && n <= 12) return "F" + std::to_string(n);
    return std::nullopt;
  }
  for (auto name : kNamedKeys) {
    if (equals_ignoring_case(part, name)) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

std::string KeyCombination::to_text() const {
  std::string text;
  for (auto [bit, name] : {std::pair{kModifierCommand, "Command"}, std::pair{kModifierCtrl, "Ctrl"},
                           std::pair{kModifierAlt, "Alt"}, std::pair{kModifierShift, "Shift"}}) {
    if (modifiers & bit) {
      text += name;
      text += '+';
    }
  }
  return text + key;
}

Result<KeyCombination> parse_key_combination(std::string_view text) {
  if (trim_blanks(text).empty()) return Error{"快捷键不能为空"};
  KeyCombination combination;
  bool have_key = false;
  std::string_view rest = text;
  while (true) {
    size_t plus = rest.find('+');
    std::string_view part = trim_blanks(rest.substr(0, plus));
    if (part.empty()) return Error{"快捷键格式无效：" + std::string(text)};
    if (auto bit = modifier_bit(part)) {
      // A modifier named twice is still one modifier; it changes nothing.
      combination.modifiers |= *bit;
    } else if (auto key = key_name(part)) {
      if (have_key) return Error{"快捷键只能包含一个按键：" + std::string(text)};
      combination.key = std::move(*key);
      have_key = true;
    } else {
      return Error{"无法识别的按键：" + std::string(part)};
    }
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  if (!have_key) return Error{"快捷键缺少按键：" + std::string(text)};
  return combination;
}

}  // namespace wispane
