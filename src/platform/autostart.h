#pragma once

// The start-at-login facility: whether the program starts when the user logs
// in, and switching it on and off. Its state lives only in the system; the
// program stores nothing of it.

#include "base/result.h"

namespace wispane {

class Autostart {
 public:
  virtual ~Autostart() = default;

  virtual Result<bool> is_enabled() = 0;
  // Both succeed when the state is already the wanted one.
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

}  // namespace wispane
