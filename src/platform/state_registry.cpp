/*
 * Names the unregistered type on stderr, then aborts: state() never returns from here.
 */
#include "platform/state_registry.h"

#include <cstdio>
#include <cstdlib>

namespace wispane {

void StateRegistry::missing_state(const char* type_name) {
  std::fprintf(stderr, "state() called before manage() for %s\n", type_name);
  std::abort();
}

}  // namespace wispane
