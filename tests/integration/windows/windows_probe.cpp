// Auto-hide on the real backend: a browser window on a page served from
// 127.0.0.1 is switched to hide mode leave from its toolbar's command body, and
// the real pointer is moved with xdotool. The window must stay while the
// pointer is inside, hide once it has left, stay when shown again under a
// pointer that is outside it, and hide again only after the pointer has come in
// and gone out once more. Exit status 0 when every check held.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/runtime/asio_runtime.h"
#include "browser/commands.h"
#include "browser/manager.h"
#include "browser/toolbar_commands.h"
#include "browser/window_events.h"
#include "platform/gtk/shell_open_gio.h"
#include "storage/store.h"
#include "window/placement.h"
#include "window/restore.h"
#include "window/state.h"
#include "window/visibility.h"
#include "../probe_program.h"
#include "../probe_support.h"

namespace wispane::probe {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


// True when `held` stays true for the whole period.
bool stays(const std::function<bool()>& held, std::chrono::milliseconds period) {
  const auto deadline = std::chrono::steady_clock::now() + period;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!held()) return false;
    std::this_thread::sleep_for(20ms);
  }
  return held();
}

// Moves the real pointer and waits until the desktop reports it there.
bool move_pointer(App& app, PhysicalPosition to) {
  const std::string command = "xdotool mousemove " + std::to_string(to.x) + " " + std::to_string(to.y);
  if (std::system(command.c_str()) != 0) return false;
  return wait_until([&] { return app.cursor_position().value_or(PhysicalPosition{-1, -1}) == to; }, 5s);
}

void run_checks(App& app) {
  const char* base = std::getenv("WISPANE_TEST_HTTP_URL");
  check(base != nullptr, "the page server runs");
  if (!base) return;
  auto opened = open_browser_command(app, std::string(base) + "page.html");
  check(opened.has_value(), "open_browser answers" + (opened ? std::string() : ": " + opened.error()));
  if (!opened) return;
  auto window = app.window("browser-window-1");
  if (!window) return check(false, "the outer window exists");
  check(wait_until([&] { return window->is_visible().value_or(false); }), "the window is on screen");

  const PhysicalPosition at = window->outer_position().value_or(PhysicalPosition{});
  const PhysicalSize size = window->outer_size().value_or(PhysicalSize{});
  const PhysicalPosition inside{at.x + static_cast<int32_t>(size.width / 2), at.y + static_cast<int32_t>(size.height / 2)};
  const PhysicalPosition outside{5, 5};
  check(size.width > 0 && (at.x > 5 || at.y > 5), "the window lies away from the top-left corner");
  auto visible = [&] { return window->is_visible().value_or(false); };
  auto hidden = [&] { return !window->is_visible().value_or(true); };

  check(move_pointer(app, inside), "the pointer moves into the window");
  auto mode = app.call_on_main([&] { return set_browser_hide_mode(app, make_browser_labels(1), HideMode::leave); });
  check(mode.has_value(), "hide mode leave is set" + (mode ? std::string() : ": " + mode.error()));
  check(stays(visible, 600ms), "the window stays while the pointer is inside it");

  check(move_pointer(app, outside), "the pointer leaves the window");
  check(wait_until(hidden, 3s), "the window hides once the pointer has left it");

  auto shown = app.call_on_main([&] { return show_browser_on_cursor_screen(app, 1, *window); });
  check(shown.has_value(), "the window is shown again" + (shown ? std::string() : ": " + shown.error()));
  check(stays(visible, 800ms), "shown under a pointer outside it, the window waits for the pointer to come in");

  const PhysicalPosition now_at = window->outer_position().value_or(PhysicalPosition{});
  const PhysicalPosition inside_again{now_at.x + 40, now_at.y + 40};
  check(move_pointer(app, inside_again), "the pointer comes into the window again");
  check(stays(visible, 400ms), "the window stays while the pointer is inside it again");
  check(move_pointer(app, outside), "the pointer leaves again");
  check(wait_until(hidden, 3s), "the window hides again");

  // Hide mode none: the window never hides by itself.
  (void)app.call_on_main([&] { return show_browser_on_cursor_screen(app, 1, *window); });
  auto none = app.call_on_main([&] { return set_browser_hide_mode(app, make_browser_labels(1), HideMode::none); });
  check(none.has_value(), "hide mode none is set");
  check(move_pointer(app, inside_again) && move_pointer(app, outside), "the pointer passes through the window");
  check(stays(visible, 600ms), "with hide mode none the window stays");
}

Status setup(App& app) {
  const fs::path data_dir = TRY(app.app_data_dir());
  app.emplace_state<BrowserManager>();
  app.emplace_state<VisibilityController>();
  auto runtime = std::make_shared<AsioRuntime>();
  runtime->set_main_thread_poster([&app](Task task) {
    auto box = std::make_shared<Task>(std::move(task));
    return app.post_to_main([box] { (*box)(); });
  });
  app.manage<Runtime>(runtime);
  app.manage<WindowStateStore>(load_window_state(data_dir / "window-state.json"));
  app.manage<AppDataStore>(std::make_shared<AppDataStore>(data_dir / "app-data.json", default_app_data()));
  app.manage<ShellOpener>(std::make_shared<GioShellOpener>());
  app.emplace_state<ProgramExit>(ProgramExit{[](App& a) { (void)a.exit(0); }});
  std::thread([&app] {
    run_checks(app);
    std::fprintf(stderr, "%s windows\n", g_failures ? "FAIL" : "PASS");
    // The watchers end at their next look once the program is quitting.
    app.state<VisibilityController>().quitting = true;
    (void)app.exit(g_failures ? 1 : 0);
  }).detach();
  return ok();
}

}  // namespace
}  // namespace wispane::probe

int main(int argc, char** argv) {
  using namespace wispane;
  AppHooks hooks;
  probe::run_probe_program("com.maruvo.wispane.windows-probe", {200, 150}, probe::setup, std::move(hooks), argc,
                           argv);
}
