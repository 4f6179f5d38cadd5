#include "platform/gtk/gtk_app.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "base/diag.h"
#include "platform/font_stack.h"
#include "platform/gtk/glib_util.h"
#include "platform/gtk/gtk_download.h"
#include "platform/gtk/gtk_webview.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/local_scheme.h"
#include "platform/gtk/page_fonts.h"
#include "platform/gtk/web_sandbox.h"
#include "platform/hardware_gl.h"
#include "platform/local_origin.h"
#include "platform/run_app.h"

namespace wispane::gtk {

namespace {

constexpr const char* kNoDisplayText = "没有可用的显示器连接";

// How often each web process measures its own memory: the same measurement
// frees its caches past a third of the limit and ends the process once it
// holds more than the limit (kMemoryKillFraction), and the window then shows
// what it shows after a crash. A measurement reads all of /proc/self/smaps,
// 20-30 ms of CPU per web process here, which while nothing happens is what
// most of their idle CPU is; every 30 s (the engine's own default) a page past
// the limit is ended within half a minute instead of minutes. A low-memory
// signal of the system still reaches every process at once.
constexpr double kMemoryCheckSeconds = 30;
// Where a web process is ended, as a fraction of the memory limit. With the
// engine's own default (none given) a page holding 3.66 GiB, past the 3 GiB
// limit, still ran minutes later.
constexpr double kMemoryKillFraction = 1.0;

// The launch arguments, kept for the restart after an update.
std::vector<std::string>& saved_arguments() {
  static std::vector<std::string> args;
  return args;
}

// The installed program's path, read at start: once an update has renamed the
// new program over it, /proc/self/exe names the old, deleted file, and a
// restart through it would start the old version again.
std::string& installed_program_path() {
  static std::string path;
  return path;
}

std::string resolve_installed_program_path() {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

// FNV-1a, so that the lock's name stays the same from one version to the next.
uint64_t stable_hash(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

Monitor describe_monitor(GdkMonitor* monitor) {
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  Monitor m;
  const char* model = gdk_monitor_get_model(monitor);
  m.name = model ? model : "";
  m.position = {geometry.x * scale, geometry.y * scale};
  m.size = {static_cast<uint32_t>(std::max(0, geometry.width * scale)),
            static_cast<uint32_t>(std::max(0, geometry.height * scale))};
  m.work_area = {work.x * scale, work.y * scale, static_cast<uint32_t>(std::max(0, work.width * scale)),
                 static_cast<uint32_t>(std::max(0, work.height * scale))};
  m.scale_factor = scale;
  return m;
}

GRef<GdkPixbuf> icon_pixbuf(const WindowIcon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != size_t{icon.width} * icon.height * 4) return {};
  auto bytes = GRef<GBytes>::adopt(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  return GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                          static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                          static_cast<int>(icon.width * 4)));
}

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  // Worker threads may still be running; static destructors must not race them.
  std::_Exit(code);
}

}  // namespace

GtkApp::GtkApp(AppConfig config, AppHooks hooks)
    : m_config(std::move(config)), m_hooks(std::move(hooks)), m_main_thread(std::this_thread::get_id()) {}

GtkApp::~GtkApp() { drop_queue(); }

Result<std::string> GtkApp::app_data_dir() {
  const char* base = g_get_user_data_dir();
  if (!base || !*base) return Error{"无法确定用户数据目录"};
  return (std::filesystem::path(base) / m_config.identifier).string();
}

// --- main-thread queue -------------------------------------------------------

Status GtkApp::post_to_main(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_loop_ended) return Error{kMainThreadGoneText};
  m_queue.push_back(std::move(fn));
  if (!m_drain_scheduled) {
    m_drain_scheduled = true;
    // g_idle_add_full is safe from any thread and wakes the main context.
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkApp::on_drain, this, nullptr);
  }
  return ok();
}

gboolean GtkApp::on_drain(gpointer self) {
  static_cast<GtkApp*>(self)->drain_queue();
  return G_SOURCE_REMOVE;
}

void GtkApp::drain_queue() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    batch.swap(m_queue);
    m_drain_scheduled = false;
  }
  for (auto& fn : batch) fn();
}

void GtkApp::drop_queue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loop_ended = true;
    dropped.swap(m_queue);
  }
  // Destroying the closures outside the lock lets their waiting threads go on.
}

// --- tables ------------------------------------------------------------------

Result<std::shared_ptr<Window>> GtkApp::create_window(const WindowSettings& settings) {
  if (!is_main_thread()) return call_on_main([&] { return create_window(settings); });
  if (!m_context) return Error{"应用尚未启动"};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_windows.count(settings.label)) return Error{"窗口标签已被使用：" + settings.label};
  }
  auto window = TRY(GtkWindowImpl::create(*this, settings));
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.emplace(settings.label, window);
  }
  Status finished = window->finish_creation(settings);
  if (!finished) {
    (void)window->destroy();
    return Error{finished.error()};
  }
  return std::shared_ptr<Window>(window);
}

std::shared_ptr<Window> GtkApp::window(std::string_view label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_windows.find(label);
  return it == m_windows.end() ? nullptr : it->second;
}

std::shared_ptr<WebView> GtkApp::webview(std::string_view label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_webviews.find(label);
  return it == m_webviews.end() ? nullptr : it->second;
}

WebViewTable GtkApp::webviews() {
  std::lock_guard<std::mutex> lock(m_mutex);
  WebViewTable table;
  for (const auto& [label, view] : m_webviews) table.emplace_back(label, view);
  return table;
}

Status GtkApp::add_webview(const std::shared_ptr<GtkWebViewImpl>& view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_webviews.emplace(view->label(), view).second) return Error{"WebView 标签已被使用：" + view->label()};
  return ok();
}

void GtkApp::forget_webview(const std::string& label) {
  std::shared_ptr<GtkWebViewImpl> gone;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_webviews.find(label);
    if (it == m_webviews.end()) return;
    gone = std::move(it->second);
    m_webviews.erase(it);
  }
  // The local pages share the process of one anchor view; when it goes, any
  // other live local page takes its place.
  if (gone) m_local_pages.view_left(gone->widget());
}

std::vector<std::shared_ptr<GtkWebViewImpl>> GtkApp::local_views() {
  std::vector<std::shared_ptr<GtkWebViewImpl>> local;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& [label, view] : m_webviews)
    if (view->kind() == WebViewKind::LocalPage) local.push_back(view);
  return local;
}

void GtkApp::forget_window(const std::string& label) {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    last = m_windows.erase(label) > 0 && m_windows.empty();
  }
  // Like other frameworks, the loop asks to exit by itself once its last window
  // is gone; the program may refuse.
  if (last && m_started && !m_quitting) raise_exit(std::nullopt);
}

void GtkApp::learn_page_fonts() {
  std::string stack = m_config.page_font_stack;
  try {
    std::thread([this, stack] {
      std::string usable = usable_font_stack(stack, &engine_takes_family);
      if (usable == stack) usable.clear();
      (void)post_to_main([this, usable = std::move(usable)] { take_page_fonts(usable); });
    }).detach();
  } catch (const std::system_error&) {
    take_page_fonts({});  // no thread to be had: the pages keep their own stack
  }
}

void GtkApp::take_page_fonts(const std::string& stack) {
  m_page_fonts_known = true;
  if (!stack.empty()) m_page_font_sheet = page_font_sheet(stack);
  for (const auto& content : std::exchange(m_waiting_for_fonts, {})) style_local_page(content.get());
}

void GtkApp::style_local_page(WebKitUserContentManager* content) {
  if (!m_page_fonts_known) {
    m_waiting_for_fonts.push_back(GRef<WebKitUserContentManager>::ref(content));
  } else if (m_page_font_sheet) {
    webkit_user_content_manager_add_style_sheet(content, m_page_font_sheet.get());
  }
}

WebKitSettings* GtkApp::settings_for(WebViewKind kind) const {
  return kind == WebViewKind::LocalPage ? m_local_settings.get() : m_content_settings.get();
}

// --- exit ----------------------------------------------------------------------

void GtkApp::raise_exit(std::optional<int> code) {
  if (m_quitting) return;
  RunEvent request;
  request.kind = RunEventKind::ExitRequested;
  request.exit_code = code;
  if (m_hooks.on_run_event) m_hooks.on_run_event(*this, request);
  if (request.exit_prevented()) return;
  m_quitting = true;
  RunEvent exit_event;
  exit_event.kind = RunEventKind::Exit;
  exit_event.exit_code = code.value_or(0);
  if (m_hooks.on_run_event) m_hooks.on_run_event(*this, exit_event);
  m_exit_code = code.value_or(0);
  if (m_application) g_application_quit(G_APPLICATION(m_application.get()));
}

Status GtkApp::exit(int code) {
  if (!is_main_thread()) return call_on_main([&] { return exit(code); });
  if (!m_application) return Error{kMainThreadGoneText};
  raise_exit(code);
  return ok();
}

Status GtkApp::restart() { return exit(kRestartExitCode); }

void GtkApp::exit_now(int code) { end_process(code); }

// --- monitors and pointer ----------------------------------------------------

Result<std::vector<Monitor>> GtkApp::monitors() {
  if (!is_main_thread()) return call_on_main([&] { return monitors(); });
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{kNoDisplayText};
  std::vector<Monitor> list;
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) list.push_back(describe_monitor(monitor));
  return list;
}

Result<std::optional<Monitor>> GtkApp::primary_monitor() {
  if (!is_main_thread()) return call_on_main([&] { return primary_monitor(); });
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{kNoDisplayText};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return std::optional<Monitor>();
  return std::optional<Monitor>(describe_monitor(monitor));
}

Result<std::optional<Monitor>> GtkApp::monitor_at(PhysicalPosition point) {
  const std::vector<Monitor> list = TRY(monitors());
  for (const Monitor& m : list)
    if (PhysicalRect{m.position.x, m.position.y, m.size.width, m.size.height}.contains(point))
      return std::optional<Monitor>(m);
  return std::optional<Monitor>();
}

double GtkApp::scale_at_point(int x, int y) const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 1.0;
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1.0;
}

Result<PhysicalPosition> GtkApp::cursor_position() {
  if (!is_main_thread()) return call_on_main([&] { return cursor_position(); });
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{kNoDisplayText};
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return Error{"没有可用的鼠标设备"};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  const double scale = scale_at_point(x, y);
  return PhysicalPosition{static_cast<int32_t>(x * scale), static_cast<int32_t>(y * scale)};
}

// --- start-up ----------------------------------------------------------------

void GtkApp::start_web_context() {
  learn_page_fonts();
  const std::string data_dir = app_data_dir().value_or(std::string("."));
  const std::string cache_dir = (std::filesystem::path(g_get_user_cache_dir()) / m_config.identifier).string();
  // One persistent session for every web view: cookies and storage survive a
  // restart, and one clearing clears them all.
  auto data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", (data_dir + "/webview").c_str(), "base-cache-directory", (cache_dir + "/webview").c_str(),
      nullptr));
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryCheckSeconds);
  webkit_memory_pressure_settings_set_kill_threshold(pressure, kMemoryKillFraction);
  // The engine's own limit when none is given: 3 GiB, or the machine's memory
  // when it has less.
  const guint64 ram_mib = static_cast<guint64>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / (1024 * 1024);
  if (ram_mib > 0 && ram_mib < webkit_memory_pressure_settings_get_memory_limit(pressure))
    webkit_memory_pressure_settings_set_memory_limit(pressure, static_cast<guint>(ram_mib));
  m_context = GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), "memory-pressure-settings", pressure, nullptr)));
  webkit_memory_pressure_settings_free(pressure);
  enable_web_sandbox(m_context.get());
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                               (data_dir + "/webview/cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  register_local_scheme(m_context.get(), *this);
  watch_downloads(m_context.get());

  const bool devtools = g_getenv("WEBKIT_INSPECTOR_HTTP_SERVER") || g_getenv("WEBKIT_INSPECTOR_SERVER");
  m_local_settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
  m_content_settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
  // Without GPU compositing a simple page starts faster and costs less memory
  // (bench/framework measures both kinds).
  if (m_config.local_page_compositing == Compositing::Never)
    webkit_settings_set_hardware_acceleration_policy(m_local_settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  const bool hardware_gl = has_hardware_gl(this_gl_machine());
  const bool content_never = m_config.content_page_compositing == Compositing::Never ||
                             (m_config.content_page_compositing == Compositing::WithHardwareGl && !hardware_gl);
  if (content_never)
    webkit_settings_set_hardware_acceleration_policy(m_content_settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Without compositing the engine paints a transparent background black, so
  // a local page that must show what lies below it composites: from its
  // creation when it is made to show through (a toolbar), else from the first
  // time it does (GtkWebViewImpl::set_see_through).
  if (m_config.local_page_compositing == Compositing::Never) {
    m_see_through_settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(m_see_through_settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    // A composited view paints its layers through GL, which the CPU draws on
    // a machine without hardware GL: each toolbar then cost its web process
    // some 35 MiB (bench/product_bench.py: 5 windows took the own pages'
    // process from 75 to 250 MiB). The engine's own painting on the CPU costs
    // less than half of that (75 to 150 MiB) and looks the same. The content pages draw without
    // compositing on such a machine (content_never), so they paint as before.
    // open_display sets the engine's CPU painting for this case.
  }
  const bool console = g_getenv("WISPANE_CONSOLE_TO_STDOUT") != nullptr;
  for (WebKitSettings* s : {m_local_settings.get(), m_content_settings.get(), m_see_through_settings.get()}) {
    if (!s) continue;
    webkit_settings_set_enable_developer_extras(s, devtools);
    // Pop-ups must reach the new-window handler (which never makes a window)
    // instead of being dropped by the engine's own blocker.
    webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
    if (console) webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
  }
  // The program's own pages copy addresses after an awaited command, when the
  // engine no longer counts the click as the user's; they may write the
  // clipboard without one. Remote pages never may. The toolbar's menu copies
  // while the toolbar is expanded, so its see-through settings may too.
  for (WebKitSettings* s : {m_local_settings.get(), m_see_through_settings.get()})
    if (s) webkit_settings_set_javascript_can_access_clipboard(s, TRUE);

  if (auto icon = icon_pixbuf(m_config.default_window_icon)) gtk_window_set_default_icon(icon.get());
}

void GtkApp::on_startup(GApplication*, gpointer self) { static_cast<GtkApp*>(self)->start_web_context(); }

int GtkApp::on_command_line(GApplication* application, GApplicationCommandLine* cmdline, gpointer self_ptr) {
  auto* self = static_cast<GtkApp*>(self_ptr);
  if (g_application_command_line_get_is_remote(cmdline)) {
    // A later launch: hand its arguments and folder over; it exits with 0.
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(cmdline, &argc);
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(cmdline);
    if (self->m_hooks.on_second_instance) self->m_hooks.on_second_instance(*self, std::move(args), cwd ? cwd : "");
    return 0;
  }
  // The first launch: keep running without a window of the GtkApplication's
  // own (windows are ours) and start the program in the loop's first turn.
  g_application_hold(application);
  self->watch_quit_signals();
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer p) -> gboolean {
        static_cast<GtkApp*>(p)->start_program();
        return G_SOURCE_REMOVE;
      },
      self, nullptr);
  return 0;
}

void GtkApp::start_program() {
  for (const WindowSettings& settings : m_config.windows) {
    auto created = create_window(settings);
    if (!created) {
      write_diagnostic_line("Failed to setup app: " + created.error());
      end_process(1);
    }
  }
  if (m_hooks.setup) {
    Status status = m_hooks.setup(*this);
    if (!status) {
      write_diagnostic_line("Failed to setup app: error encountered during setup hook: " + status.error());
      end_process(1);
    }
  }
  m_started = true;
  RunEvent ready;
  ready.kind = RunEventKind::Ready;
  if (m_hooks.on_run_event) m_hooks.on_run_event(*this, ready);
  if (m_quit_signalled && m_hooks.on_quit_signal) m_hooks.on_quit_signal(*this);
}

// A signal's default action ends the process where it stands: the window
// state is not marked as exiting, a held title is lost and the shortcut stays
// grabbed until the X server notices. Handled on the loop instead, it quits
// as the program's own quit does. Only the first launch watches: a later one
// hands over and ends by itself.
void GtkApp::watch_quit_signals() {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal_number, &GtkApp::on_quit_signal, this);
}

gboolean GtkApp::on_quit_signal(gpointer self_ptr) {
  auto* self = static_cast<GtkApp*>(self_ptr);
  if (!self->m_started) {
    self->m_quit_signalled = true;
  } else if (self->m_hooks.on_quit_signal) {
    self->m_hooks.on_quit_signal(*self);
  } else {
    end_process(0);
  }
  // Kept: a second signal during the quit changes nothing.
  return G_SOURCE_CONTINUE;
}

bool GtkApp::lock_data_folder() {
  auto folder = app_data_dir();
  if (!folder) return true;
  const std::filesystem::path lock_folder = g_get_user_runtime_dir();
  std::error_code ec;
  std::filesystem::create_directories(lock_folder, ec);
  char name[32];
  std::snprintf(name, sizeof name, "-%016llx.lock", static_cast<unsigned long long>(stable_hash(*folder)));
  const std::filesystem::path lock_path = lock_folder / (m_config.identifier + name);
  // Kept open (and locked) for the whole run; closed by a restart's exec, so
  // the new program takes the lock again.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock to be had here: run as before
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) {
    ::close(fd);
    return true;
  }
  ::close(fd);
  write_diagnostic_line(m_config.product_name + " 已在运行：另一个实例正在使用数据目录 " + *folder +
                        "，且无法通过会话总线把本次启动交给它；本次启动已退出");
  return false;
}

int GtkApp::run(int argc, char** argv) {
  const char* id = m_config.identifier.empty() ? nullptr : m_config.identifier.c_str();
  auto make = [&](GApplicationFlags flags) {
    m_application = GRef<GtkApplication>::adopt(gtk_application_new(id, flags));
    g_signal_connect(m_application.get(), "startup", G_CALLBACK(&GtkApp::on_startup), this);
    g_signal_connect(m_application.get(), "command-line", G_CALLBACK(&GtkApp::on_command_line), this);
  };
  make(G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(m_application.get()), nullptr, &error)) {
    // The name could not be taken: run alone, without the single-instance guarantee.
    diag("SINGLE_INSTANCE_UNAVAILABLE", take_glib_error_text(error));
    make(static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE));
  } else if (!g_application_get_dbus_connection(G_APPLICATION(m_application.get()))) {
    // Without a session bus GIO quietly makes every launch the primary one.
    diag("SINGLE_INSTANCE_UNAVAILABLE", "no session bus");
  }
  const bool remote = g_application_get_is_registered(G_APPLICATION(m_application.get())) &&
                      g_application_get_is_remote(G_APPLICATION(m_application.get()));
  // The bus hands a later launch over to the first one only where both reach
  // the same bus; the lock keeps a second program off the data folder where
  // they do not (no session bus, or another session's).
  if (!remote && !lock_data_folder()) return 1;
  const int status = g_application_run(G_APPLICATION(m_application.get()), argc, argv);
  drop_queue();
  if (remote) return status;
  return m_exit_code.value_or(status);
}

}  // namespace wispane::gtk

namespace wispane {

Status open_display(const AppConfig& config) {
  // The engine's own painting on the CPU for the see-through views that a
  // machine without hardware GL composites (start_web_context). Set while no
  // other thread runs, since setenv is not safe beside another thread's
  // getenv, and only when the user has not chosen.
  if (config.local_page_compositing == Compositing::Never && !has_hardware_gl(this_gl_machine()))
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  if (gtk_init_check(nullptr, nullptr)) return ok();
  const char* display = g_getenv("DISPLAY");
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland))
    return Error{std::string(gtk::kNoDisplayText) + "（未设置 DISPLAY 或 WAYLAND_DISPLAY）"};
  return Error{std::string(gtk::kNoDisplayText) + "（无法打开 " + (display && *display ? display : wayland) + "）"};
}

void run_app(AppConfig config, AppHooks hooks, int argc, char** argv) {
  gtk::saved_arguments().assign(argv, argv + argc);
  gtk::installed_program_path() = gtk::resolve_installed_program_path();
  // Owned for the whole process: windows and closures refer to it until the end.
  auto* app = new gtk::GtkApp(std::move(config), std::move(hooks));
  const int code = app->run(argc, argv);
  if (code == kRestartExitCode) {
    std::vector<char*> args;
    for (std::string& a : gtk::saved_arguments()) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(nullptr);
    // The primary instance's bus name is released when this process image goes,
    // so the new image becomes the primary instance itself.
    const std::string& installed = gtk::installed_program_path();
    if (!installed.empty()) execv(installed.c_str(), args.data());
    // The file is gone (or was never known): the running image is all there is.
    execv("/proc/self/exe", args.data());
    diag("RESTART_ERROR", last_system_error_text());
    gtk::end_process(1);
  }
  gtk::end_process(code);
}

}  // namespace wispane
