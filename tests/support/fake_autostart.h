#pragma once

// In-memory start at login for unit tests: an on/off state, a log of calls and
// injected failures per operation.

#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"

namespace wispane::testing {

class FakeAutostart final : public Autostart {
 public:
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

  void set_enabled(bool enabled) { m_enabled = enabled; }
  bool enabled() const { return m_enabled; }
  // The next call of that operation fails with `error` and changes nothing.
  void fail_next_is_enabled(std::string error) { m_fail_is_enabled = std::move(error); }
  void fail_next_enable(std::string error) { m_fail_enable = std::move(error); }
  void fail_next_disable(std::string error) { m_fail_disable = std::move(error); }
  // A switch that reports success but leaves the state as it was, as a system
  // that silently ignores the entry would.
  void ignore_switches(bool ignore) { m_ignore_switches = ignore; }

  // "is_enabled", "enable", "disable", in call order.
  const std::vector<std::string>& calls() const { return m_calls; }

 private:
  bool m_enabled = false;
  bool m_ignore_switches = false;
  std::optional<std::string> m_fail_is_enabled;
  std::optional<std::string> m_fail_enable;
  std::optional<std::string> m_fail_disable;
  std::vector<std::string> m_calls;
};

}  // namespace wispane::testing
