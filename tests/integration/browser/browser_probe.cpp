// Opens a browser window on the real GTK/WebKit backend as the open_browser
// command does (from a worker, through the main thread), on a page served from
// 127.0.0.1, and checks what a user would see: the window, its web views'
// layout, the page's own viewport, the history entry and the saved window in
// the files the program writes. Exit status 0 when every check held.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/files.h"
#include "base/json/read.h"
#include "base/runtime/asio_runtime.h"
#include "browser/commands.h"
#include "browser/factory.h"
#include "browser/manager.h"
#include "browser/window_events.h"
#include "platform/gtk/shell_open_gio.h"
#include "storage/store.h"
#include "window/restore.h"
#include "window/state.h"
#include "window/visibility.h"
#include "../probe_program.h"
#include "../probe_support.h"

namespace wispane::probe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The checks expect the served page to carry this title, on the window and in the newest history
// entry.
constexpr const char* kPageTitle = "浏览探针页";

// Set by setup before the check thread starts, and only read after that.
fs::path g_data_dir;

// A missing file gives null, which every caller's is_object test rejects.
json::Value read_json(const fs::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return nullptr;
  return json::Value::parse(*bytes, nullptr, false);
}

// The page reports its own viewport through its title, which the program puts
// on the outer window.
bool viewport_is(App& app, Window& window, const std::string& expected) {
  // Browser 1's content view writes its inner viewport as "WxH" into the page title, e.g.
  // "920x566", and the check waits up to 10 s for the window title to match.
  auto content = app.webview("browser-content-1");
  if (!content || !content->eval("document.title = innerWidth + 'x' + innerHeight")) return false;
  return wait_until([&] { return window.title().value_or("") == expected; }, 10s);
}

bool bounds_are(App& app, const std::string& label, LogicalPosition position, LogicalSize size) {
  auto view = app.webview(label);
  // A position or size that cannot be read becomes (-1, -1), which never matches an expected
  // value.
  return view && view->position().value_or(LogicalPosition{-1, -1}) == position &&
         view->size().value_or(LogicalSize{-1, -1}) == size;
}

void run_checks(App& app) {
  const char* base = std::getenv("WISPANE_TEST_HTTP_URL");
  check(base != nullptr, "the page server runs");
  if (!base) return;
  // The base URL is joined directly with "page.html", so it has to end with a slash.
  const std::string page = std::string(base) + "page.html";

  // Called from this worker thread, the way a command's task calls it.
  auto opened = open_browser_command(app, page);
  check(opened.has_value(), "open_browser answers" + (opened ? std::string() : ": " + opened.error()));
  if (!opened) return;
  check((*opened)["browserId"] == 1 && (*opened)["url"] == page && (*opened)["contentLabel"] == "browser-content-1",
        "the reply names browser 1 on the page: " + opened->dump());

  auto window = app.window("browser-window-1");
  check(window != nullptr, "the outer window exists");
  if (!window) return;
  // The expected layout: a 54-high toolbar, content of 620 - 54 = 566, and 6-pixel borders; the
  // sides start at y 6 and are 620 - 12 = 608 high, east at x 920 - 6 = 914, south at y 620 - 6 =
  // 614.
  check(window->inner_size().value_or(PhysicalSize{}) == (PhysicalSize{920, 620}), "inner size 920 x 620");
  check(window->is_always_on_top().value_or(false), "always on top");
  check(bounds_are(app, "browser-toolbar-1", {0, 0}, {920, 54}), "toolbar across the top");
  check(bounds_are(app, "browser-content-1", {0, 54}, {920, 566}), "content below the toolbar");
  check(bounds_are(app, "browser-resize-west-1", {0, 6}, {6, 608}), "west border");
  check(bounds_are(app, "browser-resize-east-1", {914, 6}, {6, 608}), "east border");
  check(bounds_are(app, "browser-resize-south-1", {0, 614}, {920, 6}), "south border");

  const fs::path app_data = g_data_dir / "app-data.json";
  check(wait_until([&] {
          json::Value data = read_json(app_data);
          if (!data.is_object() || !data["history"].is_array() || data["history"].empty()) return false;
          // Index 0 is checked as the newest entry.
          const json::Value& newest = data["history"][0];
          return newest["url"] == page && newest["title"] == kPageTitle;
        }),
        "the visit is the newest history entry of app-data.json, titled with the page's title");
  check(wait_until([&] { return window->title().value_or("") == kPageTitle; }), "the window is named after the page");

  const fs::path window_state = g_data_dir / "window-state.json";
  check(wait_until([&] {
          json::Value state = read_json(window_state);
          return state.is_object() && state["windows"].size() == 1 && state["windows"][0]["id"] == 1 &&
                 state["windows"][0]["url"] == page && state["windows"][0]["width"] == 920;
        }),
        "window-state.json holds the window");

  check(viewport_is(app, *window, "920x566"), "the page sees a 920 x 566 viewport");
  // After 700 x 500 the content should be 700 x (500 - 54) = 446.
  check(window->set_inner_size({700, 500}).has_value(), "the window can be resized");
  check(wait_until([&] { return bounds_are(app, "browser-content-1", {0, 54}, {700, 446}); }),
        "the resize lays the web views out again");
  check(viewport_is(app, *window, "700x446"), "the page sees a 700 x 446 viewport");
  check(wait_until([&] {
          json::Value state = read_json(window_state);
          return state.is_object() && state["windows"].size() == 1 && state["windows"][0]["height"] == 500;
        }),
        "the new size reaches window-state.json");

  // The close runs on the main thread, and its result is carried back to this thread.
  auto closed = app.call_on_main([&] { return close_browser_window(app, 1); });
  check(closed.has_value(), "the orderly close succeeds" + (closed ? std::string() : ": " + closed.error()));
  check(!app.window("browser-window-1") && !app.webview("browser-content-1"), "the window and its web views are gone");
  // Read once without waiting, so the close has to have written the file before it returned.
  json::Value state = read_json(window_state);
  check(state.is_object() && state["windows"].empty(), "the closed window's record left window-state.json");
}

Status setup(App& app) {
  g_data_dir = TRY(app.app_data_dir());
  app.emplace_state<BrowserManager>();
  app.emplace_state<VisibilityController>();
  auto runtime = std::make_shared<AsioRuntime>();
  // The task is moved into a shared box, so the posted closure only copies a pointer.
  runtime->set_main_thread_poster([&app](Task task) {
    auto box = std::make_shared<Task>(std::move(task));
    return app.post_to_main([box] { (*box)(); });
  });
  app.manage<Runtime>(runtime);
  app.manage<WindowStateStore>(load_window_state(g_data_dir / "window-state.json"));
  app.manage<AppDataStore>(std::make_shared<AppDataStore>(g_data_dir / "app-data.json", default_app_data()));
  app.manage<ShellOpener>(std::make_shared<GioShellOpener>());
  // Once the program decides to end, it exits with status 0.
  app.emplace_state<ProgramExit>(ProgramExit{[](App& a) { (void)a.exit(0); }});
  // The checks wait on the main thread, so they run where a command's task would.
  std::thread([&app] {
    // The checks run on a detached thread, and the process exit status follows g_failures: 1 if
    // any check failed, 0 otherwise.
    run_checks(app);
    std::fprintf(stderr, "%s browser\n", g_failures ? "FAIL" : "PASS");
    (void)app.exit(g_failures ? 1 : 0);
  }).detach();
  return ok();
}

}  // namespace
}  // namespace wispane::probe

int main(int argc, char** argv) {
  using namespace wispane;
  AppHooks hooks;
  probe::run_probe_program("com.maruvo.wispane.browser-probe", {400, 300}, probe::setup, std::move(hooks), argc,
                           argv);
}
