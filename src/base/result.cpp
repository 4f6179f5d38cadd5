#include "base/result.h"

#include <cerrno>
#include <cstring>

#include "base/check.h"

namespace wispane {

namespace detail {

void value_of_error(const std::string& error) {
  check_failed("value() of an error: " + error, "has_value()", __FILE__, __LINE__);
}

void error_of_value() { check_failed("error() of a value", "!has_value()", __FILE__, __LINE__); }

}  // namespace detail

std::string system_error_text(int errnum) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

std::string last_system_error_text() { return system_error_text(errno); }

}  // namespace wispane
