#include "base/check.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace wispane {

[[noreturn]] void check_failed(std::string_view what, const char* condition, const char* file, int line) {
  // Straight to the descriptor in one write: the program is about to stop, so
  // no test sink or buffer may keep the message back.
  std::string text = "check failed: " + std::string(what) + " (" + condition + ") at " + file + ":" +
                     std::to_string(line) + "\n";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
  std::abort();
}

}  // namespace wispane
