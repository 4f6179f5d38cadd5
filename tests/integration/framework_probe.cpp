// Drives the real GTK/WebKit framework under a private desktop. One scenario
// per run (argv[1]); exit status 0 when every check of it held. The program's
// own configuration is used (declared windows, policy text, icon) with the
// test's embedded pages in place of the built ones.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "config/app_config.h"
#include "config/embedded_assets.h"
#include "platform/gtk/gtk_webview.h"
#include "platform/run_app.h"
#include "probe_support.h"

const wispane::config::EmbeddedPages& framework_test_pages();

namespace wispane::probe {
namespace {

using namespace std::chrono_literals;

Recorder g_recorder;
std::string g_scenario;
std::string g_self_path;

std::string http_base() {
  const char* base = std::getenv("WISPANE_TEST_HTTP_URL");
  return base ? base : "";
}

// --- what the program side does ----------------------------------------------

bool dispatch(App&, Invocation& inv) {
  const std::string& name = inv.command();
  if (name == "report") {
    Report report{inv.label(), inv.url().value_or("<url error>"), inv.args()};
    g_recorder.add_report(report);
    inv.reply().resolve(nlohmann::json{{"label", report.label}, {"url", report.url}});
    return true;
  }
  if (name == "echo") {
    inv.reply().resolve(inv.args());
    return true;
  }
  if (name == "fail") {
    inv.reply().reject("测试错误");
    return true;
  }
  if (name == "drop") return true;  // handled, never answered
  if (name == "slow") {
    // A task: answered later from a worker thread, reading the URL there.
    std::thread([inv = std::move(inv)]() mutable {
      std::this_thread::sleep_for(50ms);
      auto url = inv.url();
      inv.reply().resolve(nlohmann::json{{"late", true}, {"url", url.value_or("")}});
    }).detach();
    return true;
  }
  return false;
}

void on_window_event(App&, Window& window, WindowEvent& event) {
  static const std::map<WindowEventKind, const char*> names = {
      {WindowEventKind::CloseRequested, "close-requested"}, {WindowEventKind::Moved, "moved"},
      {WindowEventKind::Resized, "resized"},                {WindowEventKind::ScaleFactorChanged, "scale"},
      {WindowEventKind::Focused, "focused"},                {WindowEventKind::FocusLost, "focus-lost"},
      {WindowEventKind::Destroyed, "destroyed"},            {WindowEventKind::Shown, "shown"},
      {WindowEventKind::PointerCrossed, "pointer-crossed"},
      {WindowEventKind::UserInput, "user-input"}};
  std::string text = std::string(names.at(event.kind)) + " " + window.label();
  if (event.kind == WindowEventKind::Moved)
    text += " " + std::to_string(event.position.x) + "," + std::to_string(event.position.y);
  if (event.kind == WindowEventKind::Resized)
    text += " " + std::to_string(event.inner_size.width) + "x" + std::to_string(event.inner_size.height);
  g_recorder.add_event(text);
  if (event.kind == WindowEventKind::CloseRequested && window.label() == "guarded") event.prevent_close();
}

void on_run_event(App&, RunEvent& event) {
  if (event.kind == RunEventKind::ExitRequested) {
    g_recorder.add_event(event.exit_code ? "exit-requested " + std::to_string(*event.exit_code) : "exit-requested none");
    // As the program does: the framework's own request is refused.
    if (!event.exit_code) event.prevent_exit();
  }
}

WebViewHandlers recording_handlers() {
  WebViewHandlers h;
  h.on_navigation = [](WebView&, const std::string& url) {
    g_recorder.add_event("nav " + url);
    return url.find("blocked") == std::string::npos ? NavigationDecision::Allow : NavigationDecision::Cancel;
  };
  h.on_new_window = [](WebView&, const std::string& url) { g_recorder.add_event("newwin " + url); };
  h.on_page_load = [](WebView& view, const PageLoadEvent& e) {
    const char* kind = e.kind == PageLoadKind::Started ? "started " : e.kind == PageLoadKind::Finished ? "finished "
                                                                                                      : "failed ";
    g_recorder.add_event(kind + view.label() + " " + e.url);
  };
  h.on_title_changed = [](WebView& view, const std::string& title) {
    g_recorder.add_event("title " + view.label() + " " + title);
  };
  return h;
}

// --- scenario helpers ----------------------------------------------------------

Result<std::shared_ptr<Window>> plain_window(App& app, const std::string& label, LogicalSize size,
                                             bool decorations = false, bool on_top = false) {
  WindowSettings s;
  s.label = label;
  s.title = label + "-win";
  s.inner_size = size;
  s.decorations = decorations;
  s.always_on_top = on_top;
  return app.create_window(s);
}

// Takes connections and never answers: a load from it stays open until the
// server goes, which ends it with an error.
class SilentServer {
 public:
  SilentServer() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_fd, 16) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      std::abort();
    m_port = ntohs(address.sin_port);
  }
  ~SilentServer() { close(); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path; }
  void close() {
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
  }

 private:
  int m_fd;
  int m_port = 0;
};

Status wait_loaded(const std::string& label, size_t count = 1) {
  PROBE_CHECK(wait_until([&] { return g_recorder.count("loaded", label) >= count; }), label + " reported loaded");
  return ok();
}

Result<std::string> wm_state(const std::string& title) {
  const std::string id = TRY(x_window_of(title));
  return run_command("xprop -id " + id + " _NET_WM_STATE _NET_FRAME_EXTENTS WM_NORMAL_HINTS");
}

// Set once the engine's hidden key-binding text view of `view` is disposed;
// null when the view has no such child (an engine that makes none).
Result<std::shared_ptr<std::atomic<bool>>> watch_key_binding_helper(App& app, WebView& view) {
  return app.call_on_main([&]() -> Result<std::shared_ptr<std::atomic<bool>>> {
    auto* impl = dynamic_cast<gtk::GtkWebViewImpl*>(&view);
    PROBE_CHECK(impl && impl->widget(), "a GTK web view");
    GtkWidget* text_view = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(impl->widget()),
        +[](GtkWidget* child, gpointer out) {
          if (GTK_IS_TEXT_VIEW(child)) *static_cast<GtkWidget**>(out) = child;
        },
        &text_view);
    if (!text_view) return std::shared_ptr<std::atomic<bool>>();
    using Flag = std::shared_ptr<std::atomic<bool>>;
    auto disposed = std::make_shared<std::atomic<bool>>(false);
    // The handler holds the flag; it goes with the text view's handlers.
    g_signal_connect_data(
        text_view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) { (*static_cast<Flag*>(flag))->store(true); }),
        new Flag(disposed), +[](gpointer flag, GClosure*) { delete static_cast<Flag*>(flag); }, GConnectFlags(0));
    return disposed;
  });
}

// --- scenarios ---------------------------------------------------------------------

std::optional<Report> last_report_of(const std::string& kind, const std::string& label) {
  std::optional<Report> last;
  for (const Report& r : g_recorder.reports())
    if (r.args.value("kind", "") == kind && r.label == label) last = r;
  return last;
}

Status scenario_windows(App& app) {
  TRY(wait_loaded("main"));
  auto main = app.window("main");
  auto settings = app.window("settings");
  PROBE_CHECK(main && settings, "both declared windows exist");
  PROBE_CHECK(*main->is_visible() && !*settings->is_visible(), "launcher shown, settings hidden");
  PROBE_CHECK(*main->title() == "Wispane" && *settings->title() == "设置 — Wispane", "declared titles");
  PROBE_CHECK(*main->inner_size() == (PhysicalSize{960, 680}), "launcher inner size");
  auto primary = TRY(app.primary_monitor());
  PROBE_CHECK(primary.has_value(), "a primary monitor");
  const PhysicalPosition at = TRY(main->outer_position());
  const PhysicalSize outer = TRY(main->outer_size());
  const int64_t centre_x = at.x + int64_t{outer.width} / 2, work_centre_x = primary->work_area.x + primary->work_area.width / 2;
  PROBE_CHECK(std::llabs(centre_x - work_centre_x) <= 16, "launcher centred horizontally");
  // Decorated: the window manager draws a frame.
  PROBE_CHECK(outer.height > 680, "launcher has a native frame");

  // Minimum size: declared, and enforced against a smaller request.
  PROBE_CHECK(TRY(wm_state("Wispane")).find("minimum size: 480 by 320") != std::string::npos, "launcher size hints");
  TRY(main->set_inner_size({200, 100}));
  PROBE_CHECK(wait_until([&] { return *main->inner_size() == PhysicalSize{480, 320}; }), "launcher stops at 480x320");

  // An undecorated keep-above window.
  auto top = TRY(plain_window(app, "top", {400, 300}, /*decorations=*/false, /*on_top=*/true));
  TRY(top->show());
  PROBE_CHECK(wait_until([&] {
                auto s = wm_state("top-win");
                return s && s->find("_NET_WM_STATE_ABOVE") != std::string::npos;
              }),
              "keep-above in _NET_WM_STATE");
  PROBE_CHECK(TRY(wm_state("top-win")).find("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0") != std::string::npos,
              "no decorations");
  PROBE_CHECK(*top->outer_size() == *top->inner_size(), "outer size equals inner size without a frame");
  TRY(top->set_always_on_top(false));
  PROBE_CHECK(!*top->is_always_on_top(), "keep-above reads back off");
  PROBE_CHECK(wait_until([&] {
                auto s = wm_state("top-win");
                return s && s->find("_NET_WM_STATE_ABOVE") == std::string::npos;
              }),
              "keep-above gone from _NET_WM_STATE");
  TRY(top->set_always_on_top(true));
  PROBE_CHECK(*top->is_always_on_top(), "keep-above reads back on");

  // Position and size in physical pixels, with their events.
  TRY(top->set_outer_position({100, 150}));
  PROBE_CHECK(wait_until([&] { return *top->outer_position() == PhysicalPosition{100, 150}; }), "moved to 100,150");
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("moved top 100,150"); }), "moved event");
  TRY(top->set_inner_size({500, 400}));
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("resized top 500x400"); }), "resized event");

  // Child web views at their positions; the later one is drawn on top.
  auto red = TRY(top->add_child({"red", "index.html?c=ff0000", WebViewKind::LocalPage, {}}, {0, 0}, {200, 100}));
  auto green = TRY(top->add_child({"green", "index.html?c=00ff00", WebViewKind::LocalPage, {}}, {100, 50}, {200, 100}));
  TRY(wait_loaded("red"));
  TRY(wait_loaded("green"));
  PROBE_CHECK(wait_until([&] {
                auto r = last_report_of("loaded", "red");
                return r && r->args["width"] == 200 && r->args["height"] == 100;
              }),
              "child laid out at 200x100");
  auto pixel = [&](int x, int y) { return screen_pixel(100 + x, 150 + y).value_or("?"); };
  // Painting follows the load a little later.
  PROBE_CHECK(wait_until([&] { return pixel(50, 20) == "ff0000" && pixel(250, 120) == "00ff00"; }, 5s),
              "first child at its position (" + pixel(50, 20) + ")");
  PROBE_CHECK(pixel(150, 75) == "00ff00", "second child drawn over the first (" + pixel(150, 75) + ")");
  PROBE_CHECK(pixel(250, 120) == "00ff00", "second child at its position");
  PROBE_CHECK(pixel(50, 130) != "ff0000" && pixel(50, 130) != "00ff00", "nothing outside the children");
  TRY(red->set_position({300, 250}));
  TRY(red->set_size({100, 50}));
  PROBE_CHECK(wait_until([&] {
                auto r = last_report_of("loaded", "red");
                return r && r->args["width"] == 100 && r->args["height"] == 50;
              }),
              "child resized to 100x50");
  PROBE_CHECK(wait_until([&] { return pixel(350, 270) == "ff0000"; }, 5s),
              "moved child at its new position (" + pixel(350, 270) + ")");

  // A transparent content view shows what lies below it: its window, white as
  // a browser's page is where it paints nothing. Drawn without the engine's
  // compositing (as on this display) a transparent view would be filled black.
  auto plain = TRY(top->add_child({"plain", "index.html", WebViewKind::ContentPage, {}}, {0, 200}, {100, 100}));
  TRY(wait_loaded("plain"));
  PROBE_CHECK(wait_until([&] { return pixel(50, 250) == "ffffff"; }, 5s),
              "an opaque page is white (" + pixel(50, 250) + ")");
  PROBE_CHECK(pixel(150, 250) == "ffffff", "the window below the views is white (" + pixel(150, 250) + ")");
  TRY(plain->set_background_transparent());
  // Repainted after the change; give it the time a frame takes on a busy machine.
  PROBE_CHECK(!wait_until([&] { return pixel(50, 250) != pixel(150, 250); }, 2s),
              "a transparent page shows its window (" + pixel(50, 250) + ", window " + pixel(150, 250) + ")");

  // Own pages that leave their window in a changed state: one drawn at twice
  // the size, one not drawn at all.
  TRY(red->set_zoom(2.0));
  WebViewSettings unseen{"unseen", "index.html?c=0000ff", WebViewKind::LocalPage, {}};
  unseen.invisible = true;
  TRY(top->add_child(std::move(unseen), {300, 0}, {100, 50}));
  TRY(wait_loaded("unseen"));

  // A view that goes leaves nothing of its key-binding helper: the engine
  // keeps a reference to it, with its buffer, style and handlers.
  auto key_helper = TRY(watch_key_binding_helper(app, *plain));

  // Focus, then destruction without a close request.
  TRY(top->set_focus());
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("focused top"); }), "focused event");
  TRY(top->destroy());
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("destroyed top"); }), "destroyed event");
  PROBE_CHECK(!g_recorder.has_event("close-requested top"), "destroy asks nothing");
  PROBE_CHECK(!app.window("top") && !app.webview("red") && !app.webview("green"), "gone from the tables");
  plain.reset();
  if (key_helper)
    PROBE_CHECK(wait_until([&] { return key_helper->load(); }, 5s), "a closed view's key-binding helper is disposed");
  else
    std::fprintf(stderr, "the engine made no key-binding text view\n");
  PROBE_CHECK(red->url().error() == "WebView 已关闭", "a closed view's handle answers an error");

  // The next window's own pages start as new ones, whatever the views that
  // went with the last window had been made to do: each is drawn, at its own
  // size, and answers under its own label with its own address.
  const size_t red_loads = g_recorder.count("loaded", "red");
  auto next = TRY(plain_window(app, "next", {400, 300}));
  TRY(next->set_outer_position({100, 150}));
  TRY(next->show());
  const std::pair<std::string, std::string> pages[] = {{"n1", "ffff00"}, {"n2", "00ffff"}, {"n3", "ff00ff"}};
  for (int i = 0; i < 3; ++i)
    TRY(next->add_child({pages[i].first, "index.html?c=" + pages[i].second, WebViewKind::LocalPage, {}},
                        {100.0 * i, 0}, {100, 80}));
  for (int i = 0; i < 3; ++i) {
    const std::string& label = pages[i].first;
    TRY(wait_loaded(label));
    auto report = *last_report_of("loaded", label);
    PROBE_CHECK(report.url == "wispane://localhost/index.html?c=" + pages[i].second, label + " at its address");
    PROBE_CHECK(report.args["width"] == 100 && report.args["height"] == 80, label + " at its own size, unzoomed");
    PROBE_CHECK(wait_until([&] { return pixel(100 * i + 50, 40) == pages[i].second; }, 5s),
                label + " drawn (" + pixel(100 * i + 50, 40) + ")");
  }
  PROBE_CHECK(g_recorder.count("loaded", "red") == red_loads && !app.webview("red"), "nothing answers as a gone view");
  TRY(next->destroy());
  return ok();
}

Status eval_and_wait(WebView& view, const std::string& script, const std::string& kind, const std::string& label) {
  const size_t before = g_recorder.count(kind, label);
  TRY(view.eval(script));
  PROBE_CHECK(wait_until([&] { return g_recorder.count(kind, label) > before; }), "report " + kind + " after " + script);
  return ok();
}

std::optional<Report> last_report(const std::string& kind) {
  std::optional<Report> last;
  for (const Report& r : g_recorder.reports())
    if (r.args.value("kind", "") == kind) last = r;
  return last;
}


Status scenario_pages(App& app) {
  TRY(wait_loaded("main"));
  TRY(wait_loaded("settings"));
  auto main_report = *g_recorder.find("loaded", "main");
  PROBE_CHECK(main_report.url == "wispane://localhost/index.html", "caller URL of main: " + main_report.url);
  PROBE_CHECK(main_report.args["styled"] == true, "style sheet served as CSS");
  auto settings_report = *g_recorder.find("loaded", "settings");
  PROBE_CHECK(settings_report.url == "wispane://localhost/index.html?view=settings", "settings URL");
  PROBE_CHECK(settings_report.args["view"] == "settings", "same page, own query");

  // The bridge's answers, seen by the page.
  auto main = app.webview("main");
  const std::string report_result =
      ".then(v => __wispaneInvoke('report', {kind: 'outcome', ok: true, v}), "
      "e => __wispaneInvoke('report', {kind: 'outcome', ok: false, text: String(e)}))";
  struct Case {
    std::string call;
    bool ok;
    std::string text;  // the rejection text or the value's JSON
  };
  const Case cases[] = {
      {"__wispaneInvoke('echo', {a: [1, 'x'], b: null})", true, R"({"a":[1,"x"],"b":null})"},
      {"__wispaneInvoke('echo')", true, "{}"},
      {"__wispaneInvoke('fail', {})", false, "测试错误"},
      {"__wispaneInvoke('nope', {})", false, "Command nope not found"},
      {"__wispaneInvoke('plugin:window|close', {})", false, "Command plugin:window|close not found"},
      {"__wispaneInvoke('echo', 5)", false, kBadInvokeMessageText},
      {"__wispaneInvoke('drop', {})", false, kReplyDroppedText},
      {"__wispaneInvoke('slow', {})", true, R"({"late":true,"url":"wispane://localhost/index.html"})"},
  };
  for (const Case& c : cases) {
    TRY(eval_and_wait(*main, c.call + report_result, "outcome", "main"));
    auto outcome = last_report("outcome")->args;
    PROBE_CHECK(outcome["ok"] == c.ok, c.call + " settles as expected");
    const std::string got = c.ok ? outcome["v"].dump() : outcome.value("text", "");
    PROBE_CHECK(got == c.text, c.call + " answers " + c.text + ", got " + got);
  }
  // The page cannot replace the bridge.
  TRY(eval_and_wait(*main, "window.__wispaneInvoke = null; __wispaneInvoke('report', {kind: 'still'})", "still", "main"));

  // The policy: the hashed inline script runs, an injected one is refused, an
  // unknown path is not found.
  auto win = TRY(plain_window(app, "csp", {300, 200}));
  TRY(win->show());
  TRY(win->add_child({"csp", "csp.html", WebViewKind::LocalPage, {}}, {0, 0}, {300, 200}));
  PROBE_CHECK(wait_until([&] { return g_recorder.find("hashed-ran", "csp").has_value(); }), "hashed inline script ran");
  PROBE_CHECK(wait_until([&] { return g_recorder.find("violation", "csp").has_value(); }), "injected script refused");
  PROBE_CHECK(g_recorder.find("violation", "csp")->args["directive"].get<std::string>().rfind("script-src", 0) == 0,
              "refused by script-src");
  PROBE_CHECK(wait_until([&] { return g_recorder.find("missing-refused", "csp").has_value(); }), "unknown path fails");
  // The injected script would have run as it was appended, before the image's
  // failure was reported, and reports arrive in the order the page sends them.
  PROBE_CHECK(!g_recorder.find("unhashed-ran"), "the unhashed script never ran");
  PROBE_CHECK(!g_recorder.find("missing-loaded"), "nothing served for an unknown path");
  return ok();
}

Status scenario_content(App& app) {
  const std::string base = http_base();
  PROBE_CHECK(!base.empty(), "WISPANE_TEST_HTTP_URL is set");
  TRY(wait_loaded("main"));
  auto win = TRY(plain_window(app, "browser", {600, 400}));
  TRY(win->show());
  auto view = TRY(win->add_child({"content", base + "a.html", WebViewKind::ContentPage, recording_handlers()}, {0, 0},
                                 {600, 400}));
  PROBE_CHECK(wait_until([&] { return g_recorder.find("remote", "content").has_value(); }), "remote page invoked");
  auto first = *g_recorder.find("remote", "content");
  PROBE_CHECK(first.url == base + "a.html", "the invoke carries the remote URL: " + first.url);
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("finished content " + base + "a.html"); }), "load finished");
  PROBE_CHECK(g_recorder.has_event("started content " + base + "a.html"), "load started with its URL");
  PROBE_CHECK(g_recorder.has_event("nav " + base + "a.html"), "the navigation was asked for");
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("title content page A"); }), "title event");

  // A cancelled navigation leaves the page where it is, and a remote page
  // cannot open the local origin, even where its handler allows it. The
  // sentinel is a navigation the page asks for after both: the engine takes a
  // page's navigations in order, so its load comes after anything either of
  // them would have started.
  TRY(view->eval("location.href = 'blocked.html'"));
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("nav " + base + "blocked.html"); }), "blocked asked");
  TRY(view->eval("location.href = 'wispane://localhost/index.html'"));
  TRY(view->eval("location.href = 'b.html?after'"));
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("finished content " + base + "b.html?after"); }),
              "the navigation asked for after them loaded");
  PROBE_CHECK(g_recorder.has_event("started content " + base + "b.html?after"), "the page's navigation starts as its own");
  PROBE_CHECK(!g_recorder.has_event("started content " + base + "blocked.html"), "no load of the cancelled page");
  PROBE_CHECK(!g_recorder.has_event("started content wispane://localhost/index.html"), "no load of the local origin");
  PROBE_CHECK(!g_recorder.find("loaded", "content"), "no local page ran in the content view");
  const size_t before_return = g_recorder.count("remote", "content");
  TRY(view->navigate(base + "a.html"));
  PROBE_CHECK(wait_until([&] { return g_recorder.count("remote", "content") > before_return; }), "a.html again");
  PROBE_CHECK(wait_until([&] {
                const auto events = g_recorder.events();
                return std::count(events.begin(), events.end(), "finished content " + base + "a.html") >= 2;
              }),
              "a.html loaded again");

  // New-window requests reach the handler; no window is made.
  TRY(view->eval("document.getElementById('popup').click()"));
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("newwin https://popup.invalid/target"); }), "link target");
  TRY(view->eval("window.open('https://popup.invalid/open')"));
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("newwin https://popup.invalid/open"); }), "window.open");
  // The page itself answers after both requests: it is still a.html, in this view.
  TRY(view->eval("window.__wispaneInvoke('report', {kind: 'after-popups'})"));
  PROBE_CHECK(wait_until([&] { return g_recorder.find("after-popups", "content").has_value(); }), "page answers");
  PROBE_CHECK(g_recorder.find("after-popups", "content")->url == base + "a.html", "the page stays");
  PROBE_CHECK(*view->url() == base + "a.html", "the view shows it still");
  const auto events = g_recorder.events();
  PROBE_CHECK(std::count(events.begin(), events.end(), "newwin https://popup.invalid/target") == 1 &&
                  std::count(events.begin(), events.end(), "newwin https://popup.invalid/open") == 1,
              "each request reaches the handler once");

  // Script evaluation.
  TRY(view->eval("document.title = 'evaluated'"));
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("title content evaluated"); }), "evaluated script ran");

  // Zoom: the page's CSS viewport shrinks by the factor.
  TRY(view->set_zoom(1.5));
  PROBE_CHECK(*view->zoom() == 1.5, "zoom reads back");
  const size_t reports = g_recorder.count("remote", "content");
  TRY(view->reload());
  PROBE_CHECK(wait_until([&] { return g_recorder.count("remote", "content") > reports; }), "reloaded");
  const int width = last_report("remote")->args["width"];
  PROBE_CHECK(width == 400, "zoomed viewport width " + std::to_string(width));
  TRY(view->set_zoom(1.0));

  // Back and forward. The reload above may still be loading its page when b
  // is asked for; its end must not pass for b's. The view names the address
  // asked for at once, so each step waits for its page's own finish.
  const auto finishes = [&](const std::string& page) {
    const auto events = g_recorder.events();
    return std::count(events.begin(), events.end(), "finished content " + base + page);
  };
  TRY(view->navigate(base + "b.html"));
  PROBE_CHECK(wait_until([&] { return finishes("b.html") == 1; }), "b loaded");
  PROBE_CHECK(*view->can_go_back() && !*view->can_go_forward(), "can go back only");
  const auto a_finishes = finishes("a.html");
  TRY(view->go_back());
  PROBE_CHECK(wait_until([&] { return finishes("a.html") > a_finishes; }), "went back");
  PROBE_CHECK(*view->url() == base + "a.html" && *view->can_go_forward(), "back on a, b ahead");
  TRY(view->go_forward());
  PROBE_CHECK(wait_until([&] { return finishes("b.html") == 2; }), "went forward");
  PROBE_CHECK(*view->url() == base + "b.html" && !*view->can_go_forward(), "forward on b");

  // Every load reported as started ends once. One left before its end, for its
  // own address again or for another, fails under the address it started with.
  SilentServer silent;
  const std::string stalled = silent.url("stalled");
  const auto times = [&](const std::string& event) {
    const auto events = g_recorder.events();
    return std::count(events.begin(), events.end(), event);
  };
  TRY(view->navigate(stalled));
  PROBE_CHECK(wait_until([&] { return times("started content " + stalled) == 1; }), "the stalled load started");
  TRY(view->navigate(stalled));
  PROBE_CHECK(wait_until([&] { return times("started content " + stalled) == 2; }), "asked for again, it started");
  TRY(view->navigate(base + "b.html?left"));
  PROBE_CHECK(wait_until([&] { return times("finished content " + base + "b.html?left") == 1; }), "the next page");
  PROBE_CHECK(times("failed content " + stalled) == 2 && !g_recorder.has_event("finished content " + stalled),
              "both stalled loads failed");

  // A place in a page still loading (its image stalls) is reached within that
  // page, whose load then ends there.
  const std::string stalling = base + "c.html?image=" + silent.url("image");
  TRY(view->navigate(stalling));
  PROBE_CHECK(wait_until([&] { return g_recorder.find("stalling", "content").has_value(); }), "c is loading");
  TRY(view->navigate(stalling + "#end"));
  PROBE_CHECK(wait_until([&] { return view->url().value_or("") == stalling + "#end"; }), "the view names the place");
  silent.close();
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("finished content " + stalling + "#end"); }),
              "the load ended on the place asked for");
  PROBE_CHECK(!g_recorder.has_event("failed content " + stalling), "and did not fail");

  // Website data persists in the session until cleared; the clearing answers once.
  TRY(view->navigate(base + "a.html?store=1"));
  PROBE_CHECK(wait_until([&] {
                auto r = last_report("remote");
                return r && r->url == base + "a.html?store=1";
              }),
              "stored");
  PROBE_CHECK(last_report("remote")->args["stored"] == "v", "local storage written");
  std::atomic<int> done{0};
  std::string outcome = "none";
  TRY(view->clear_all_browsing_data([&](Status s) {
    outcome = s ? "ok" : s.error();
    ++done;
  }));
  PROBE_CHECK(wait_until([&] { return done.load() > 0; }), "clearing answered");
  PROBE_CHECK(outcome == "ok" && done == 1, "clearing succeeded once: " + outcome);
  TRY(view->navigate(base + "a.html"));
  PROBE_CHECK(wait_until([&] {
                auto r = last_report("remote");
                return r && r->url == base + "a.html";
              }),
              "reloaded after clearing");
  auto after = last_report("remote")->args;
  PROBE_CHECK(after["stored"].is_null() && after["cookie"] == "", "storage and cookies cleared: " + after.dump());

  PROBE_CHECK(app.window("browser") && !app.window("popup"), "no new window");
  return ok();
}

Status scenario_desktop(App& app) {
  TRY(wait_loaded("main"));
  auto monitors = TRY(app.monitors());
  PROBE_CHECK(monitors.size() == 1, "one monitor");
  const Monitor& m = monitors[0];
  PROBE_CHECK(m.size == (PhysicalSize{1920, 1080}) && m.position == (PhysicalPosition{0, 0}), "monitor frame");
  PROBE_CHECK(m.work_area.width <= 1920 && m.work_area.height <= 1080 && m.work_area.width > 0, "work area");
  PROBE_CHECK(m.scale_factor == 1.0, "scale factor");
  auto primary = TRY(app.primary_monitor());
  PROBE_CHECK(primary && primary->same_monitor(m), "primary monitor");
  PROBE_CHECK(TRY(app.monitor_at({10, 10})).has_value(), "monitor at a point");
  PROBE_CHECK(!TRY(app.monitor_at({5000, 5000})).has_value(), "no monitor off screen");
  auto of_window = TRY(app.window("main")->current_monitor());
  PROBE_CHECK(of_window && of_window->same_monitor(m), "monitor of a window");

  TRY(run_command("xdotool mousemove 321 234"));
  PROBE_CHECK(wait_until([&] { return app.cursor_position().value_or(PhysicalPosition{}) == PhysicalPosition{321, 234}; }),
              "pointer position");

  // Close requests: prevented for one window, honoured for another.
  for (const std::string label : {"guarded", "closable"}) {
    auto win = TRY(plain_window(app, label, {300, 200}, /*decorations=*/true));
    TRY(win->show());
    const std::string id = TRY([&]() -> Result<std::string> {
      PROBE_CHECK(wait_until([&] { return x_window_of(label + "-win").has_value(); }), "X window of " + label);
      return x_window_of(label + "-win");
    }());
    TRY(run_command("xdotool windowactivate --sync " + id + " && xdotool key --clearmodifiers alt+F4"));
    PROBE_CHECK(wait_until([&] { return g_recorder.has_event("close-requested " + label); }), "close request " + label);
  }
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("destroyed closable"); }), "unprevented close destroys");
  // The guarded window's request was handled before the closable one was even
  // sent, so had it gone through, that window would be gone by now.
  PROBE_CHECK(app.window("guarded") && *app.window("guarded")->is_visible(), "prevented close keeps the window");

  // The last window gone: the framework asks to exit without a code.
  for (const char* label : {"guarded", "settings", "main"}) TRY(app.window(label)->destroy());
  PROBE_CHECK(wait_until([&] { return g_recorder.has_event("exit-requested none"); }), "exit request without a code");
  return ok();
}

Status scenario_processes(App& app) {
  TRY(wait_loaded("main"));
  TRY(wait_loaded("settings"));
  std::this_thread::sleep_for(1s);  // the spare process, if any, is started by now
  const int base = count_web_processes();
  auto win = TRY(plain_window(app, "extra", {600, 200}));
  TRY(win->show());
  for (const char* label : {"local-1", "local-2", "local-3"})
    TRY(win->add_child({label, "index.html", WebViewKind::LocalPage, {}}, {0, 0}, {200, 200}));
  // A loaded page's renderer exists: had the local pages processes of their
  // own, they are running now.
  for (const char* label : {"local-1", "local-2", "local-3"}) TRY(wait_loaded(label));
  const int with_local = count_web_processes();
  std::fprintf(stderr, "web processes: %d with the declared windows, %d with three more local pages\n", base,
               with_local);
  PROBE_CHECK(with_local == base, "local pages share one web process");
  TRY(win->add_child({"content-1", "index.html", WebViewKind::ContentPage, {}}, {0, 0}, {200, 200}));
  TRY(wait_loaded("content-1"));
  PROBE_CHECK(wait_until([&] { return count_web_processes() > with_local; }, 10s), "a content view has its own process");
  std::fprintf(stderr, "web processes: %d with one content view\n", count_web_processes());
  return ok();
}

std::atomic<int> g_second_launches{0};
std::vector<std::string> g_second_args;
std::string g_second_cwd;

Status scenario_single_instance(App&) {
  TRY(wait_loaded("main"));
  const auto started = std::chrono::steady_clock::now();
  TRY(run_command("cd /tmp && '" + g_self_path + "' second-launch --flag 'two words'"));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::fprintf(stderr, "second launch ended with status 0 after %lld ms\n", static_cast<long long>(took.count()));
  PROBE_CHECK(wait_until([&] { return g_second_launches.load() == 1; }), "the first instance got the launch");
  PROBE_CHECK(g_second_args.size() == 4 && g_second_args[1] == "second-launch" && g_second_args[2] == "--flag" &&
                  g_second_args[3] == "two words",
              "arguments handed over");
  PROBE_CHECK(g_second_cwd == "/tmp", "working folder handed over: " + g_second_cwd);
  return ok();
}

Status scenario_no_bus(App& app) {
  TRY(wait_loaded("main"));
  PROBE_CHECK(app.window("settings") != nullptr, "runs without a session bus");
  return ok();
}

// Opens a.html (with `query`) in a content view and answers its report.
Result<Report> open_remote(App& app, const std::string& query) {
  const std::string url = http_base() + "a.html" + query;
  std::shared_ptr<WebView> view = app.webview("content");
  if (!view) {
    auto win = TRY(plain_window(app, "browser", {300, 200}));
    TRY(win->show());
    view = TRY(win->add_child({"content", url, WebViewKind::ContentPage, {}}, {0, 0}, {300, 200}));
  } else {
    TRY(view->navigate(url));
  }
  std::optional<Report> found;
  PROBE_CHECK(wait_until([&] {
                for (const Report& r : g_recorder.reports())
                  if (r.label == "content" && r.url == url) found = r;
                return found.has_value();
              }),
              "remote page reported from " + url);
  return *found;
}

Status scenario_restart(App& app) {
  TRY(wait_loaded("main"));
  if (std::getenv("WISPANE_PROBE_RESTARTED")) {
    // The one persistent session kept the site's data over the restart.
    const Report after = TRY(open_remote(app, ""));
    PROBE_CHECK(after.args["stored"] == "v" && after.args["cookie"] == "c=1",
                "storage and cookies survive a restart: " + after.args.dump());
    std::fprintf(stderr, "restarted\n");
    return ok();
  }
  const Report stored = TRY(open_remote(app, "?store=1"));
  PROBE_CHECK(stored.args["stored"] == "v", "stored before the restart");
  setenv("WISPANE_PROBE_RESTARTED", "1", 1);
  TRY(app.restart());
  PROBE_CHECK(g_recorder.has_event("exit-requested " + std::to_string(kRestartExitCode)), "restart asks to exit");
  // The loop ends and the program image is started again in this process.
  for (;;) std::this_thread::sleep_for(1s);
}

// Moves the pointer with a button held, as a user drags a page's handle.
Status drag_by(const std::string& from, int dx, int dy, const std::function<Status()>& start) {
  TRY(run_command("xdotool mousemove " + from + " mousedown 1"));
  std::this_thread::sleep_for(200ms);
  TRY(start());
  std::this_thread::sleep_for(200ms);
  for (int step = 1; step <= 5; ++step) {
    TRY(run_command("xdotool mousemove_relative -- " + std::to_string(dx / 5) + " " + std::to_string(dy / 5)));
    std::this_thread::sleep_for(50ms);
  }
  TRY(run_command("xdotool mouseup 1"));
  return ok();
}

Status scenario_drag(App& app) {
  TRY(wait_loaded("main"));
  auto win = TRY(plain_window(app, "drag", {400, 300}));
  TRY(win->add_child({"handle", "index.html?c=336699", WebViewKind::LocalPage, {}}, {0, 0}, {400, 300}));
  TRY(win->show());
  TRY(wait_loaded("handle"));
  TRY(win->set_outer_position({200, 200}));
  PROBE_CHECK(wait_until([&] { return *win->outer_position() == PhysicalPosition{200, 200}; }), "placed at 200,200");
  std::this_thread::sleep_for(300ms);
  TRY(drag_by("300 300", 100, 50, [&] { return win->start_move_drag(); }));
  PROBE_CHECK(wait_until([&] {
                auto p = win->outer_position().value_or(PhysicalPosition{});
                return std::abs(p.x - 300) <= 10 && std::abs(p.y - 250) <= 10;
              }),
              "moved by the drag");
  const PhysicalPosition moved = TRY(win->outer_position());
  const PhysicalSize before = TRY(win->inner_size());
  // Near the bottom-right corner, resizing from it.
  const std::string corner = std::to_string(moved.x + 395) + " " + std::to_string(moved.y + 295);
  TRY(drag_by(corner, 100, 60, [&] { return win->start_resize_drag(ResizeDirection::SouthEast); }));
  PROBE_CHECK(wait_until([&] {
                auto s = win->inner_size().value_or(PhysicalSize{});
                return s.width >= before.width + 80 && s.height >= before.height + 40;
              }),
              "resized by the drag");
  return ok();
}

const std::map<std::string, Status (*)(App&)> kScenarios = {
    {"restart", scenario_restart},   {"drag", scenario_drag},
    {"windows", scenario_windows},   {"pages", scenario_pages},
    {"content", scenario_content},   {"desktop", scenario_desktop},
    {"processes", scenario_processes}, {"single-instance", scenario_single_instance},
    {"no-bus", scenario_no_bus},
};

Status setup(App& app) {
  auto it = kScenarios.find(g_scenario);
  if (it == kScenarios.end()) return Error{"unknown scenario " + g_scenario};
  std::thread([&app, run = it->second] {
    Status result = run(app);
    if (!result) std::fprintf(stderr, "FAIL %s: %s\n", g_scenario.c_str(), result.error().c_str());
    else std::fprintf(stderr, "PASS %s\n", g_scenario.c_str());
    std::fflush(stderr);
    if (!app.exit(result ? 0 : 1)) app.exit_now(result ? 0 : 1);
  }).detach();
  return ok();
}

}  // namespace
}  // namespace wispane::probe

int main(int argc, char** argv) {
  using namespace wispane;
  if (argc < 2) {
    std::fprintf(stderr, "usage: framework_probe SCENARIO\n");
    return 2;
  }
  probe::g_scenario = argv[1];
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  probe::g_self_path = n > 0 ? std::string(path, static_cast<size_t>(n)) : argv[0];

  AppConfig config = config::build_app_config();
  const config::EmbeddedPages& pages = framework_test_pages();
  config.assets = &pages.assets;
  config.script_hashes_all_pages = pages.script_hashes_all_pages;
  config.script_hashes_by_page = pages.script_hashes_by_page;

  AppHooks hooks;
  hooks.invoke_handler = probe::dispatch;
  hooks.on_window_event = probe::on_window_event;
  hooks.on_run_event = probe::on_run_event;
  hooks.setup = probe::setup;
  hooks.on_second_instance = [](App&, std::vector<std::string> args, std::string cwd) {
    probe::g_second_args = std::move(args);
    probe::g_second_cwd = std::move(cwd);
    ++probe::g_second_launches;
  };
  run_app(std::move(config), std::move(hooks), argc, argv);
}
