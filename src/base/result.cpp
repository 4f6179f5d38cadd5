#include "base/result.h"

#include <cerrno>
#include <cstring>

namespace wispane {

std::string system_error_text(int errnum) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

std::string last_system_error_text() { return system_error_text(errno); }

}  // namespace wispane
