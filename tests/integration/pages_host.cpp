// The host of the pages' integration checks: the real framework (GTK/WebKit
// backend, local origin with its content security policy, invoke bridge) with
// the program's configuration and its built pages.
//
//   pages_host probe ORIGIN PHASE [clear]
//       shows profile-probe.html?phase=PHASE (no query for "-"), from the local origin when ORIGIN
//       is "local" (a local-page web view), else from the http base address
//       ORIGIN (a content web view), and prints "VERDICT <title>" once the page
//       has given its verdict; with "clear" the profile's site data is cleared
//       through the framework first. Every web view shares the one persistent
//       network session, so both kinds see the same profile.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "config/app_config.h"
#include "platform/run_app.h"

namespace wispane::pages_host {
namespace {

using namespace std::chrono_literals;

constexpr auto kVerdictTimeout = 30s;

std::atomic<bool> g_done{false};

void finish(App& app, int code) {
  if (g_done.exchange(true)) return;
  std::fflush(stdout);
  std::fflush(stderr);
  if (!app.exit(code)) app.exit_now(code);
}

// --- probe -------------------------------------------------------------------

struct ProbeRun {
  std::string origin;
  std::string phase;
  bool clear_first = false;
};

ProbeRun g_probe;

bool is_verdict(const std::string& title) {
  return title.rfind("PROFILE_", 0) == 0 && title != "PROFILE_PROBE_LOADING";
}

Status start_probe(App& app) {
  WindowSettings settings;
  settings.label = "probe";
  settings.title = "probe";
  settings.inner_size = {320, 200};
  auto window = app.create_window(settings);
  if (!window) return Error{window.error()};

  const bool local = g_probe.origin == "local";
  // "-" stands for an address without the query.
  const std::string query = g_probe.phase == "-" ? "" : "?phase=" + g_probe.phase;
  const std::string page = (local ? "" : g_probe.origin) + "profile-probe.html" + query;
  WebViewSettings view_settings;
  view_settings.label = "probe-view";
  view_settings.url = g_probe.clear_first ? "about:blank" : page;
  view_settings.kind = local ? WebViewKind::LocalPage : WebViewKind::ContentPage;
  view_settings.handlers.on_title_changed = [&app](WebView&, const std::string& title) {
    if (!is_verdict(title)) return;
    std::printf("VERDICT %s\n", title.c_str());
    finish(app, 0);
  };
  auto view = (*window)->add_child(std::move(view_settings), {0, 0}, {320, 200});
  if (!view) return Error{view.error()};

  if (g_probe.clear_first) {
    std::shared_ptr<WebView> shown = *view;
    Status cleared = shown->clear_all_browsing_data([&app, shown, page](Status outcome) {
      if (!outcome) {
        std::printf("CLEAR_FAILED %s\n", outcome.error().c_str());
        finish(app, 1);
        return;
      }
      if (Status navigated = shown->navigate(page); !navigated) {
        std::printf("NAVIGATE_FAILED %s\n", navigated.error().c_str());
        finish(app, 1);
      }
    });
    if (!cleared) return Error{cleared.error()};
  }

  std::thread([&app] {
    const auto deadline = std::chrono::steady_clock::now() + kVerdictTimeout;
    while (!g_done.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    if (g_done.load()) return;
    std::printf("NO_VERDICT\n");
    finish(app, 1);
  }).detach();
  return ok();
}

}  // namespace
}  // namespace wispane::pages_host

int main(int argc, char** argv) {
  using namespace wispane;
  using namespace wispane::pages_host;
  const std::string mode = argc > 1 ? argv[1] : "";
  AppConfig config = config::build_app_config();
  AppHooks hooks;
  if (mode == "probe" && argc > 3) {
    g_probe.origin = argv[2];
    g_probe.phase = argv[3];
    g_probe.clear_first = argc > 4 && std::string(argv[4]) == "clear";
    // The probe page alone: no declared window, so nothing else loads.
    config.windows.clear();
    hooks.setup = start_probe;
    // The framework's own exit request (its last window gone) ends the run.
  } else {
    std::fprintf(stderr, "usage: pages_host probe ORIGIN PHASE [clear]\n");
    return 2;
  }
  run_app(std::move(config), std::move(hooks), argc, argv);
}
