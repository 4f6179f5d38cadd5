/*
 * Records each text passed to open under a mutex and, once fail_with has stored an error, answers
 * that error for every later open until clear_failure resets it.
 */
#include "fake_shell_open.h"

namespace wispane::testing {

Status FakeShellOpener::open(std::string_view text) {
  std::lock_guard lock(m_mutex);
  // Recorded before the failure check, so opened() also lists the texts whose open failed.
  m_opened.emplace_back(text);
  if (m_failure) return Error{*m_failure};
  return ok();
}

void FakeShellOpener::fail_with(std::string error) {
  std::lock_guard lock(m_mutex);
  m_failure = std::move(error);
}

void FakeShellOpener::clear_failure() {
  std::lock_guard lock(m_mutex);
  m_failure.reset();
}

std::vector<std::string> FakeShellOpener::opened() const {
  std::lock_guard lock(m_mutex);
  return m_opened;
}

}  // namespace wispane::testing
