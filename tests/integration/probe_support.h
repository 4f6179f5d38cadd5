#pragma once

// Helpers of the framework probe: the program under test runs its event loop on
// the main thread while a scenario drives it from a worker thread through the
// framework interface, as the program's own tasks do.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/app.h"

namespace wispane::probe {

// One call of the page-side bridge that reached the test's dispatcher.
struct Report {
  std::string label;
  std::string url;
  nlohmann::json args;
};

class Recorder {
 public:
  void add_report(Report report);
  void add_event(std::string event);
  std::vector<Report> reports();
  std::vector<std::string> events();
  // The first report of `kind` from `label` (any label when empty), or none.
  std::optional<Report> find(const std::string& kind, const std::string& label = {});
  size_t count(const std::string& kind, const std::string& label = {});
  bool has_event(const std::string& event);

 private:
  std::mutex m_mutex;
  std::vector<Report> m_reports;
  std::vector<std::string> m_events;
};

// Polls `done` every 20 ms until it holds or `timeout` passes.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs a shell command; answers its standard output or an error with its status.
Result<std::string> run_command(const std::string& command);

// The X window id of the top-level window whose title is exactly `title`.
Result<std::string> x_window_of(const std::string& title);

// WebKitWebProcess processes below this process in the process tree.
int count_web_processes();

// The colour of one screen pixel as "rrggbb".
Result<std::string> screen_pixel(int x, int y);

}  // namespace wispane::probe

#define PROBE_CHECK(cond, what)                                                         \
  do {                                                                                  \
    if (!(cond)) return ::wispane::Error{std::string("check failed: ") + (what) + " [" #cond "]"}; \
  } while (0)
