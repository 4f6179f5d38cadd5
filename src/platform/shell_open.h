#pragma once

// The shell-open facility: hands a link (mailto:, tel:, sms:, http(s):) to the
// user's registered handler. Failures answer the system's error text.

#include <string_view>

#include "base/result.h"

namespace wispane {

class ShellOpener {
 public:
  virtual ~ShellOpener() = default;

  virtual Status open(std::string_view text) = 0;
};

}  // namespace wispane
