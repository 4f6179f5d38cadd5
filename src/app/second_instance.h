#pragma once

// A second launch of the program hands over to the running instance, which
// brings a browser window onto the monitor under the mouse, or the launcher
// when there is none to bring.

#include <string>
#include <vector>

namespace wispane {

class App;

// The single-instance callback (main thread). The new launch's arguments and
// working folder have no effect; nothing is answered or reported.
void on_second_instance(App& app, std::vector<std::string> args, std::string cwd);

}  // namespace wispane
