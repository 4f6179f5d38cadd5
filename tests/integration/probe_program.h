#pragma once

// The program stand-in that the desktop probes run: a small launcher window
// keeps the application alive, and an exit request without a code is refused,
// as the program refuses it while it keeps running in the tray.

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "platform/app.h"
#include "platform/run_app.h"

namespace wispane::probe {

// The checks of a probe: each prints one line, and a failed one is counted.
inline int g_failures = 0;

inline void check(bool held, const std::string& what) {
  std::fprintf(stderr, "%s %s\n", held ? "ok  " : "FAIL", what.c_str());
  if (!held) ++g_failures;
}

[[noreturn]] inline void run_probe_program(std::string identifier, LogicalSize launcher_size,
                                           std::function<Status(App&)> setup, AppHooks hooks, int argc,
                                           char** argv) {
  AppConfig config;
  config.product_name = "Wispane";
  config.version = "0.0.0";
  config.identifier = std::move(identifier);
  WindowSettings launcher;
  launcher.label = "main";
  launcher.title = "Wispane";
  launcher.inner_size = launcher_size;
  launcher.page_url = "index.html";
  config.windows.push_back(launcher);
  hooks.setup = std::move(setup);
  hooks.on_run_event = [](App&, RunEvent& event) {
    if (event.kind == RunEventKind::ExitRequested && !event.exit_code) event.prevent_exit();
  };
  run_app(std::move(config), std::move(hooks), argc, argv);
}

}  // namespace wispane::probe
