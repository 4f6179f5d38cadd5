#pragma once

// The GTK 3 + WebKitGTK 4.1 application: owns the GtkApplication, the one web
// context with its persistent data, the local scheme, the main-thread queue and
// the tables of live windows and web views.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/gtk/glib_util.h"
#include "platform/gtk/local_page_process.h"
#include "platform/gtk/webkit_ref.h"

namespace wispane::gtk {

class GtkWindowImpl;
class GtkWebViewImpl;

class GtkApp final : public App {
 public:
  GtkApp(AppConfig config, AppHooks hooks);
  ~GtkApp() override;

  const AppConfig& config() const override { return m_config; }
  Result<std::string> app_data_dir() override;
  Result<std::shared_ptr<Window>> create_window(const WindowSettings& settings) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  std::shared_ptr<WebView> webview(std::string_view label) override;
  WebViewTable webviews() override;
  bool is_main_thread() const override { return std::this_thread::get_id() == m_main_thread; }
  Status post_to_main(std::function<void()> fn) override;
  Status exit(int code) override;
  Status restart() override;
  [[noreturn]] void exit_now(int code) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::optional<Monitor>> monitor_at(PhysicalPosition point) override;
  Result<PhysicalPosition> cursor_position() override;

  // Runs the event loop; answers the process exit code.
  int run(int argc, char** argv);

  // --- for the window and web view implementations (main thread) ---
  const AppHooks& hooks() const { return m_hooks; }
  WebKitWebContext* web_context() const { return m_context.get(); }
  // The process the program's own pages share, with its anchor and kept views.
  LocalPageProcess& local_pages() { return m_local_pages; }
  WebKitSettings* settings_for(WebViewKind kind) const;
  // The local pages' settings with the engine's compositing, for a local page
  // while it shows what lies below it; none when local pages composite anyway.
  WebKitSettings* see_through_settings() const { return m_see_through_settings.get(); }
  // Hands a local page's content manager the pages' font stack, now or once
  // it is known.
  void style_local_page(WebKitUserContentManager* content);
  // Fails when a live web view has the label.
  Status add_webview(const std::shared_ptr<GtkWebViewImpl>& view);
  void forget_webview(const std::string& label);
  void forget_window(const std::string& label);
  // The live views of the program's own pages, in the order of their labels.
  std::vector<std::shared_ptr<GtkWebViewImpl>> local_views();
  // Converts between the desktop's application pixels and physical pixels.
  double scale_at_point(int x, int y) const;

 private:
  static void on_startup(GApplication* app, gpointer self);
  static int on_command_line(GApplication* app, GApplicationCommandLine* cmdline, gpointer self);
  static gboolean on_drain(gpointer self);
  static gboolean on_quit_signal(gpointer self);
  void watch_quit_signals();
  void start_web_context();
  void start_program();
  // Learns the pages' usable font stack on a thread of its own; the web
  // process starts meanwhile, and the pages get the stack before they lay out.
  void learn_page_fonts();
  void take_page_fonts(const std::string& stack);
  // Takes the lock on this user's data folder for the whole run; false (with
  // a line on stderr) when another instance holds it.
  bool lock_data_folder();
  void raise_exit(std::optional<int> code);
  void drain_queue();
  void drop_queue();

  AppConfig m_config;
  AppHooks m_hooks;
  const std::thread::id m_main_thread;
  GRef<GtkApplication> m_application;
  GRef<WebKitWebContext> m_context;
  LocalPageProcess m_local_pages{*this};
  GRef<WebKitSettings> m_local_settings;
  GRef<WebKitSettings> m_content_settings;
  GRef<WebKitSettings> m_see_through_settings;
  bool m_page_fonts_known = false;
  GRef<WebKitUserStyleSheet> m_page_font_sheet;  // none: the pages' own stack is the usable one
  std::vector<GRef<WebKitUserContentManager>> m_waiting_for_fonts;
  bool m_started = false;
  bool m_quitting = false;
  bool m_quit_signalled = false;  // a quit signal came before the start was done
  std::optional<int> m_exit_code;

  std::mutex m_mutex;  // guards the tables and the queue
  std::map<std::string, std::shared_ptr<GtkWindowImpl>, std::less<>> m_windows;
  std::map<std::string, std::shared_ptr<GtkWebViewImpl>, std::less<>> m_webviews;
  std::deque<std::function<void()>> m_queue;
  bool m_drain_scheduled = false;
  bool m_loop_ended = false;
};

}  // namespace wispane::gtk
