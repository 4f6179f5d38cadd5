// The global shortcut as a user meets it: a browser window on the real
// GTK/WebKit backend on a page served from 127.0.0.1, "Ctrl+Alt+B" registered
// by set-up's own step through the real X11 key grab, and presses sent with
// xdotool. One press hides the window, the next brings it back under the
// mouse; a second launch of the program brings it back too. Exit status 0 when
// every check held.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/second_instance.h"
#include "app/shortcut.h"
#include "app/shortcut_status.h"
#include "base/runtime/asio_runtime.h"
#include "browser/commands.h"
#include "browser/manager.h"
#include "browser/window_events.h"
#include "platform/desktop_facilities.h"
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


bool press_shortcut() { return std::system("xdotool key ctrl+alt+b") == 0; }

void run_checks(App& app) {
  const char* base = std::getenv("WISPANE_TEST_HTTP_URL");
  check(base != nullptr, "the page server runs");
  if (!base) return;
  const std::string page = std::string(base) + "page.html";

  ShortcutStatus& status = app.state<ShortcutStatus>();
  check(is_shortcut_ready(status) && current_shortcut(status) == "Ctrl+Alt+B",
        "set-up registered Ctrl+Alt+B" +
            (current_shortcut_error(status) ? ": " + *current_shortcut_error(status) : std::string()));

  auto opened = open_browser_command(app, page);
  check(opened.has_value(), "open_browser answers" + (opened ? std::string() : ": " + opened.error()));
  if (!opened) return;
  auto window = app.window("browser-window-1");
  check(window != nullptr, "the outer window exists");
  if (!window) return;
  auto visible = [&] { return window->is_visible().value_or(false); };
  check(wait_until(visible), "the new window is shown");

  check(press_shortcut(), "xdotool sends Ctrl+Alt+B");
  check(wait_until([&] { return !visible(); }), "a press hides the visible window");
  check(press_shortcut(), "xdotool sends Ctrl+Alt+B again");
  check(wait_until(visible), "the next press brings it back");
  check(app.state<VisibilityController>().last_active_browser.load() == 1, "it is the last active browser");

  // A second launch hands over to this instance, which brings the hidden
  // window back; the launch's arguments open nothing.
  check(press_shortcut() && wait_until([&] { return !visible(); }), "hidden again by the shortcut");
  const std::string second = fs::read_symlink("/proc/self/exe").string() + " " + page + "?second";
  check(std::system(second.c_str()) == 0, "the second launch ends with status 0");
  check(wait_until(visible), "the second launch brings the hidden window back");
  check(!app.window("browser-window-2"), "and opens no other window");
}

Status setup(App& app) {
  const fs::path data_dir = TRY(app.app_data_dir());
  app.emplace_state<BrowserManager>();
  app.emplace_state<VisibilityController>();
  app.emplace_state<ShortcutStatus>();
  auto runtime = std::make_shared<AsioRuntime>();
  runtime->set_main_thread_poster([&app](Task task) {
    auto box = std::make_shared<Task>(std::move(task));
    return app.post_to_main([box] { (*box)(); });
  });
  app.manage<Runtime>(runtime);
  app.manage<WindowStateStore>(load_window_state(data_dir / "window-state.json"));
  app.manage<AppDataStore>(std::make_shared<AppDataStore>(data_dir / "app-data.json", default_app_data()));
  register_desktop_facilities(app);
  app.emplace_state<ProgramExit>(ProgramExit{[](App& a) { (void)a.exit(0); }});
  register_shortcut_at_start(app);
  // The checks wait on the main thread, so they run on a thread of their own.
  std::thread([&app] {
    run_checks(app);
    std::fprintf(stderr, "%s shell\n", g_failures ? "FAIL" : "PASS");
    (void)app.exit(g_failures ? 1 : 0);
  }).detach();
  return ok();
}

}  // namespace
}  // namespace wispane::probe

int main(int argc, char** argv) {
  using namespace wispane;
  AppHooks hooks;
  hooks.on_second_instance = on_second_instance;
  probe::run_probe_program("com.maruvo.wispane.shell-probe", {400, 300}, probe::setup, std::move(hooks), argc,
                           argv);
}
