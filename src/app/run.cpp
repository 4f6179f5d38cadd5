#include "app/run.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/dispatcher.h"
#include "app/exit_rules.h"
#include "app/second_instance.h"
#include "app/setup.h"
#include "app/supervisor.h"
#include "app/tray_menu.h"
#include "base/diag.h"
#include "base/result.h"
#include "config/app_config.h"
#include "platform/desktop_facilities.h"
#include "platform/run_app.h"

namespace wispane {

namespace {

// The configuration is built on a thread of its own with a large stack, so that
// building the embedded tables never depends on the main thread's stack limit.
constexpr size_t kConfigThreadStackBytes = 8 * 1024 * 1024;

// A start-up that cannot go on ends like a failed assertion: message, code 101.
[[noreturn]] void stop_start_up(const std::string& message) {
  write_diagnostic_line(message);
  std::exit(101);
}

struct ConfigJob {
  std::optional<AppConfig> config;
  std::string failure;
};

void* build_config_job(void* argument) {
  auto* job = static_cast<ConfigJob*>(argument);
  try {
    job->config = config::build_app_config();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

AppConfig build_config_on_large_stack() {
  ConfigJob job;
  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc == 0) rc = pthread_attr_setstacksize(&attributes, kConfigThreadStackBytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, &build_config_job, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) stop_start_up("unable to create thread with 8MiB stack: " + system_error_text(rc));
  pthread_join(thread, nullptr);
  if (!job.config) stop_start_up("the configuration failed during creation: " + job.failure);
  return std::move(*job.config);
}

// NOTE: the framework makes the application handle only inside its event loop
// (GTK must run before the facilities exist), so the facilities and the shared
// state objects are registered at the very start of the set-up hook, in their
// order, before set-up proper and before anything can look them up.
Status start_program(App& app) {
  register_desktop_facilities(app);
  if (auto registered = register_program_state(app); !registered) {
    stop_start_up("Wispane启动失败: " + registered.error());
  }
  return setup(app);
}

}  // namespace

void run(int argc, char** argv) {
  // First of all, while the process has no thread, no display and no bus.
  start_supervised();
  AppHooks hooks;
  hooks.on_window_event = &on_window_event;
  hooks.setup = &start_program;
  hooks.invoke_handler = &invoke_handler;
  hooks.on_run_event = &on_run_event;
  hooks.on_second_instance = &on_second_instance;
  hooks.on_quit_signal = &quit_from_tray;
  AppConfig config = build_config_on_large_stack();
  // The application is built on the display: without one it cannot be.
  if (Status display = open_display(config); !display) stop_start_up("Wispane启动失败: " + display.error());
  run_app(std::move(config), std::move(hooks), argc, argv);
}

}  // namespace wispane
