#pragma once

// One injected failure of a fake: taken (and so cleared) by the call it fails.

#include <optional>
#include <string>

namespace wispane::testing {

inline std::optional<std::string> take_injected_failure(std::optional<std::string>& slot) {
  std::optional<std::string> out = std::move(slot);
  slot.reset();
  return out;
}

}  // namespace wispane::testing
