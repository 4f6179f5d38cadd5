// The program side of bench/framework: one window with N local-page web views
// showing the benchmark page from the local scheme, built on the real backend.
//
//   framework_bench_app PORT VIEWS never|default

#include <cstdlib>
#include <string>

#include "config/app_config.h"
#include "config/embedded_assets.h"
#include "platform/run_app.h"

const wispane::config::EmbeddedPages& framework_bench_pages();

int main(int argc, char** argv) {
  using namespace wispane;
  if (argc < 4) return 2;
  const std::string port = argv[1];
  const int views = std::atoi(argv[2]);
  const Compositing compositing = std::string(argv[3]) == "never" ? Compositing::Never : Compositing::EngineDefault;

  AppConfig config = config::build_app_config();
  const config::EmbeddedPages& pages = framework_bench_pages();
  config.assets = &pages.assets;
  config.script_hashes_all_pages = pages.script_hashes_all_pages;
  config.script_hashes_by_page = pages.script_hashes_by_page;
  config.windows.clear();
  config.local_page_compositing = compositing;

  AppHooks hooks;
  hooks.setup = [=](App& app) -> Status {
    WindowSettings s;
    s.label = "bench";
    s.title = "bench";
    s.inner_size = {960, 680};
    auto window = TRY(app.create_window(s));
    for (int i = 0; i < views; ++i) {
      WebViewSettings view{"view-" + std::to_string(i), "index.html?port=" + port, WebViewKind::LocalPage, {}};
      TRY(window->add_child(view, {0, 0}, {960, 680}));
    }
    return ok();
  };
  hooks.on_run_event = [](App&, RunEvent& e) {
    if (e.kind == RunEventKind::ExitRequested && !e.exit_code) e.prevent_exit();
  };
  run_app(std::move(config), std::move(hooks), argc, argv);
}
