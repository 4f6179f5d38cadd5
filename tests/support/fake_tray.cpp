/*
 * Holds one valid tray description with its handler; build refuses a second build, and click
 * replays an item's id through the stored handler.
 */
#include "fake_tray.h"

#include "injected_failure.h"

namespace wispane::testing {

Status FakeTray::build(TrayDescription description, TrayMenuHandler handler) {
  // Counted before any refusal, and the injected failure is consumed first, even on a call that
  // would be refused as already built.
  ++m_build_calls;
  if (auto error = take_injected_failure(m_fail_build)) return Error{*error};
  if (m_description) return Error{std::string(kTrayAlreadyBuiltText)};
  TRY(validate_tray_description(description));
  m_description = std::move(description);
  m_handler = std::move(handler);
  return ok();
}

bool FakeTray::click(std::string_view item_id) {
  if (!m_description) return false;
  for (const auto& entry : m_description->menu) {
    // Only Item entries match, so another entry kind with the same id is passed over.
    if (entry.kind == TrayMenuEntry::Kind::Item && entry.id == item_id) {
      if (m_handler) m_handler(entry.id);
      return true;
    }
  }
  return false;
}

}  // namespace wispane::testing
