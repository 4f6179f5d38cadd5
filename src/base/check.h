#pragma once

// Checks of the program's own invariants that stay in every build type. A
// broken one is a programming error with no sound way on, so the program stops
// at once with a message that names it, instead of going on (as a compiled-out
// assert would) with state nobody planned for.

#include <string_view>

namespace wispane {

// Writes "check failed: <what> (<condition>) at <file>:<line>" to standard
// error and aborts.
[[noreturn]] void check_failed(std::string_view what, const char* condition, const char* file, int line);

}  // namespace wispane

// WISPANE_CHECK(condition, "what must hold"): aborts with the message when the
// condition is false.
#define WISPANE_CHECK(condition, what) \
  ((condition) ? static_cast<void>(0) : ::wispane::check_failed((what), #condition, __FILE__, __LINE__))
