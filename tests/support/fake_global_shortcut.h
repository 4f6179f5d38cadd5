#pragma once

// In-memory global shortcuts for unit tests: the real parser and error texts,
// a log of calls, combinations "held by another program", injected failures,
// and presses/releases triggered by the test.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/global_shortcut.h"

namespace wispane::testing {

class FakeGlobalShortcuts final : public GlobalShortcuts {
 public:
  Status register_shortcut(std::string_view text, ShortcutHandler handler) override;
  Status unregister_shortcut(std::string_view text) override;
  Status unregister_all() override;

  // Later registrations of this combination fail with kShortcutTakenText.
  void hold_by_other_program(std::string_view text);
  // The next call of that kind fails with `error` and changes nothing.
  void fail_next_register(std::string error) { m_fail_register = std::move(error); }
  void fail_next_unregister(std::string error) { m_fail_unregister = std::move(error); }
  void fail_next_unregister_all(std::string error) { m_fail_unregister_all = std::move(error); }

  // Calls the handler of the registered combination `text` names; false when
  // it is not registered (nothing is called then).
  bool press(std::string_view text);
  bool release(std::string_view text);

  bool is_registered(std::string_view text) const;
  // Canonical texts of the registered combinations, in combination order.
  std::vector<std::string> registered() const;
  // "register <text>", "unregister <text>", "unregister_all", in call order,
  // failed calls included; the texts as they were handed in.
  const std::vector<std::string>& calls() const { return m_calls; }

 private:
  bool trigger(std::string_view text, ShortcutEvent state);

  std::map<KeyCombination, ShortcutHandler> m_registered;
  std::vector<KeyCombination> m_held_elsewhere;
  std::optional<std::string> m_fail_register;
  std::optional<std::string> m_fail_unregister;
  std::optional<std::string> m_fail_unregister_all;
  std::vector<std::string> m_calls;
};

}  // namespace wispane::testing
