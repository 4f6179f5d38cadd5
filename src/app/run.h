#pragma once

namespace wispane {

// The process entry: builds the application and runs its event loop. Never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace wispane
