/*
 * Each operation logs its call first, then returns any pending injected failure, then parses the
 * text with the real parser. A parse error propagates through TRY before any state changes.
 * Registered combinations are keyed by parsed KeyCombination, so every lookup, press and release
 * goes through the same parse. Combinations held by another program only block registration; they
 * are never registered or triggered.
 */
#include "fake_global_shortcut.h"

#include "injected_failure.h"

#include <algorithm>

namespace wispane::testing {

Status FakeGlobalShortcuts::register_shortcut(std::string_view text, ShortcutHandler handler) {
  // Logged before the failure and parse checks, so calls that are rejected still appear, with the
  // text exactly as given.
  m_calls.push_back("register " + std::string(text));
  if (auto error = take_injected_failure(m_fail_register)) return Error{*error};
  KeyCombination combination = TRY(parse_key_combination(text));
  // Checked before the duplicate test, so a combination that is both held elsewhere and registered
  // here reports the taken text.
  if (std::find(m_held_elsewhere.begin(), m_held_elsewhere.end(), combination) != m_held_elsewhere.end()) {
    return Error{std::string(kShortcutTakenText)};
  }
  // Duplicates are judged on the parsed value, so two texts that parse to equal combinations
  // collide.
  if (m_registered.contains(combination)) return Error{std::string(kShortcutAlreadyRegisteredText)};
  m_registered.emplace(std::move(combination), std::move(handler));
  return ok();
}

Status FakeGlobalShortcuts::unregister_shortcut(std::string_view text) {
  m_calls.push_back("unregister " + std::string(text));
  if (auto error = take_injected_failure(m_fail_unregister)) return Error{*error};
  KeyCombination combination = TRY(parse_key_combination(text));
  // erase returns 0 when the combination was never registered, which becomes the not-registered
  // error.
  if (m_registered.erase(combination) == 0) return Error{std::string(kShortcutNotRegisteredText)};
  return ok();
}

Status FakeGlobalShortcuts::unregister_all() {
  m_calls.push_back("unregister_all");
  if (auto error = take_injected_failure(m_fail_unregister_all)) return Error{*error};
  m_registered.clear();
  return ok();
}

void FakeGlobalShortcuts::hold_by_other_program(std::string_view text) {
  // A text that fails to parse is dropped without an error.
  auto combination = parse_key_combination(text);
  if (combination) m_held_elsewhere.push_back(std::move(*combination));
}

bool FakeGlobalShortcuts::trigger(std::string_view text, ShortcutEvent state) {
  auto combination = parse_key_combination(text);
  if (!combination) return false;
  auto it = m_registered.find(*combination);
  if (it == m_registered.end()) return false;
  // A copy: the handler may unregister its own combination.
  ShortcutHandler handler = it->second;
  if (handler) handler(*combination, state);
  return true;
}

bool FakeGlobalShortcuts::press(std::string_view text) { return trigger(text, ShortcutEvent::Pressed); }
bool FakeGlobalShortcuts::release(std::string_view text) { return trigger(text, ShortcutEvent::Released); }

bool FakeGlobalShortcuts::is_registered(std::string_view text) const {
  auto combination = parse_key_combination(text);
  return combination && m_registered.contains(*combination);
}

std::vector<std::string> FakeGlobalShortcuts::registered() const {
  std::vector<std::string> out;
  for (const auto& [combination, handler] : m_registered) out.push_back(combination.to_text());
  return out;
}

}  // namespace wispane::testing
