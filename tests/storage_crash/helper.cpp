// Saves the crash states in a loop, continuing after the state the file holds,
// and prints each sequence number once its save has returned. The test kills
// this process at random moments.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "crash_state.h"
#include "storage/load.h"

int main(int argc, char** argv) {
  using namespace wispane;
  if (argc != 2) {
    std::fprintf(stderr, "usage: storage_crash_helper DATA_FOLDER\n");
    return 2;
  }
  auto store = load_app_data(argv[1]);
  uint64_t n = 0;
  {
    auto data = lock_app_data(*store);
    n = crash::crash_state_number(**data).value_or(0);
  }
  for (;;) {
    ++n;
    auto saved = save_app_data(*store, [&](AppDataSnapshot& s) -> Result<bool> {
      s = crash::crash_state(n);
      return true;
    });
    if (!saved) {
      std::fprintf(stderr, "save failed: %s\n", saved.error().c_str());
      return 1;
    }
    std::string line = std::to_string(n) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
}
