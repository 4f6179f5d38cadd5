/*
 * Each operation logs its name first, then returns any pending injected failure before touching
 * state. Enable and disable change the flag only while switches are not ignored.
 */
#include "fake_autostart.h"

#include "injected_failure.h"

namespace wispane::testing {

Result<bool> FakeAutostart::is_enabled() {
  m_calls.emplace_back("is_enabled");
  if (auto error = take_injected_failure(m_fail_is_enabled)) return Error{*error};
  return m_enabled;
}

Status FakeAutostart::enable() {
  m_calls.emplace_back("enable");
  if (auto error = take_injected_failure(m_fail_enable)) return Error{*error};
  // Still reports success when switches are ignored, so callers see ok() with the state unchanged.
  if (!m_ignore_switches) m_enabled = true;
  return ok();
}

Status FakeAutostart::disable() {
  m_calls.emplace_back("disable");
  if (auto error = take_injected_failure(m_fail_disable)) return Error{*error};
  if (!m_ignore_switches) m_enabled = false;
  return ok();
}

}  // namespace wispane::testing
