#pragma once

// In-memory tray for unit tests: keeps the built description and handler,
// refuses what the real one refuses, can be told to fail, and lets a test click
// a menu item.

#include <optional>
#include <string>

#include "platform/tray.h"

namespace wispane::testing {

class FakeTray final : public Tray {
 public:
  Status build(TrayDescription description, TrayMenuHandler handler) override;

  // The next build fails with `error` and builds nothing.
  void fail_next_build(std::string error) { m_fail_build = std::move(error); }

  // Calls the handler with the item id, as a click on it would; false when the
  // tray is not built or has no item with that id.
  bool click(std::string_view item_id);

  bool built() const { return m_description.has_value(); }
  // The description of the successful build; only valid when built().
  const TrayDescription& description() const { return *m_description; }
  int build_calls() const { return m_build_calls; }

 private:
  std::optional<TrayDescription> m_description;
  TrayMenuHandler m_handler;
  std::optional<std::string> m_fail_build;
  int m_build_calls = 0;
};

}  // namespace wispane::testing
