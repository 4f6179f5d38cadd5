/*
 * Runs a spawned task and swallows whatever it throws.
 */
#include "base/runtime/runtime.h"

namespace wispane {

void Runtime::run_spawned(Task& task) {
  try {
    task();
  } catch (...) {  // NOLINT(bugprone-empty-catch)
  }
}

}  // namespace wispane
