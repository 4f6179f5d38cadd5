/*
 * Maps each command name a page invokes to one row of a single table, and starts that row. The
 * table is built once from `command` rows. Each row pairs a caller check, a run mode, argument
 * decoders and a body. The body reads the store, the browser manager or the checked caller's
 * browser from its CommandContext. `dispatch_command` looks a name up by exact match. Main-thread
 * and storage rows run their handler inside the call, while task rows are moved, with their
 * invocation, onto the runtime. A started command answers through its own reply, so the dispatcher
 * only reports whether the name was known.
 */
#include "app/dispatcher.h"

#include <algorithm>
#include <vector>

#include "app/runtime_info.h"
#include "app/settings_commands.h"
#include "app/shortcut.h"
#include "app/update.h"
#include "platform/autostart.h"
#include "storage/bookmark_commands.h"
#include "storage/category_commands.h"
#include "storage/history_commands.h"
#include "storage/store.h"
#include "base/runtime/runtime.h"
#include "browser/toolbar_commands.h"
#include "browser/window_commands.h"
#include "browser/navigation_commands.h"

namespace wispane {

namespace {

// Bodies reach the app-data store and the autostart state through the context's app, on whichever
// thread the body runs: the main thread, a worker task or the write queue.
AppDataStore& app_data(CommandContext& context) { return context.app.state<AppDataStore>(); }
Autostart& autostart(CommandContext& context) { return context.app.state<Autostart>(); }
// The browser that the Toolbar or CallerBrowser check resolved.
const BrowserLabels& caller_browser(CommandContext& context) { return *context.browser; }

// The page the calling toolbar's browser shows, as the registry keeps it.
CommandReply add_current_bookmark_command(CommandContext& context) {
  // The Toolbar check has already resolved the caller's browser, and its id picks the page the
  // registry records for it. A failed lookup is answered as the command's error before anything is
  // stored. This row runs as storage, so the lookup happens in the write queue. The labels used
  // there are the ones copied from the check made on the main thread.
  const auto [url, title] =
      TRY(browser_url_and_title(context.app.state<BrowserManager>(), caller_browser(context).browser_id));
  // The bookmark is built from the registry's URL and title, never from text the page sent,
  // because this row decodes no arguments.
  return add_current_bookmark(app_data(context), url, title);
}

using C = CommandContext;
using Text = const std::string&;
using TextOrNull = const std::optional<std::string>&;
// Rows that answer within the dispatcher's call, on the main thread.
constexpr Runs kMain = Runs::MainThread;
// The commands that write "app-data.json".
constexpr Runs kStore = Runs::Storage;

// One row per command: adding a command is one line here plus its body.
std::vector<CommandRow> build_command_table() {
  using enum CallerCheck;
  // Each name appears in one row only. find_command takes the first match, so a repeated name
  // would make the later row unreachable. A lambda's parameters follow its specs in order, because
  // the decoded tuple is applied by position. focus_browser_window and show_browser_window run the
  // same body. Rows that call caller_browser sit only behind Toolbar or CallerBrowser checks,
  // which set context.browser, and only ContentWebView rows dereference content_webview.
  // set_content_opacity passes the raw caller label, because its AppPage check sets no browser.
  return {
      // Browser windows.
      command<LocalMain>("open_browser", Runs::Task, [](C& c, Text url) { return open_browser_command(c.app, url); },
                         text_arg("url")),
      command<AppPage>("new_browser", Runs::Task,
                       [](C& c, TextOrNull url) { return open_browser_command(c.app, url); }, text_or_null_arg("url")),
      command<Settings>("clear_site_data", Runs::Task, [](C& c) { return clear_site_data_command(c.app); }),
      command<Toolbar>("close_browser", kMain, [](C& c) { return close_browser_command(c.app, caller_browser(c)); }),
      command<LocalMain>("list_browser_windows", kMain, [](C& c) { return list_browser_windows_command(c.app); }),
      command<MainForBrowser>("focus_browser_window", kMain,
                              [](C& c, std::uint64_t id) { return show_browser_window_command(c.app, id); },
                              u64_arg("browserId")),
      command<MainForBrowser>("show_browser_window", kMain,
                              [](C& c, std::uint64_t id) { return show_browser_window_command(c.app, id); },
                              u64_arg("browserId")),
      command<MainForBrowser>("hide_browser_window", kMain,
                              [](C& c, std::uint64_t id) { return hide_browser_window_command(c.app, id); },
                              u64_arg("browserId")),
      command<MainForBrowser>("close_browser_window", kMain,
                              [](C& c, std::uint64_t id) { return close_browser_window_command(c.app, id); },
                              u64_arg("browserId")),
      command<LocalMain>("show_all_browser_windows", kMain,
                         [](C& c) { return show_all_browser_windows_command(c.app); }),
      command<LocalMain>("hide_all_browser_windows", kMain,
                         [](C& c) { return hide_all_browser_windows_command(c.app); }),
      command<LocalMain>("close_all_browser_windows", kMain,
                         [](C& c) { return close_all_browser_windows_command(c.app); }),
      // A browser window's own pages acting on their window.
      command<CallerBrowser>("get_browser_window_state", kMain,
                             [](C& c) { return get_browser_window_state(c.app, caller_browser(c)); }),
      command<CallerBrowser>("set_browser_zoom", kMain,
                             [](C& c, double zoom) { return set_browser_zoom(c.app, caller_browser(c), zoom); },
                             number_arg("zoom")),
      command<CallerBrowser>(
          "set_browser_opacity", kMain,
          [](C& c, double opacity) { return set_browser_opacity(c.app, caller_browser(c), opacity); },
          number_arg("opacity")),
      command<CallerBrowser>(
          "set_browser_always_on_top", kMain,
          [](C& c, bool on_top) { return set_browser_always_on_top(c.app, caller_browser(c), on_top); },
          bool_arg("alwaysOnTop")),
      command<CallerBrowser>(
          "set_browser_hide_mode", kMain,
          [](C& c, HideMode mode) { return set_browser_hide_mode(c.app, caller_browser(c), mode); },
          enum_arg("hideMode", &read_hide_mode)),
      command<CallerBrowser>(
          "set_browser_interaction_active", kMain,
          [](C& c, Text source, bool active) {
            // Both arguments are decoded before the caller check runs. A missing "source" is the
            // answer even when "active" is also bad, and a caller the check would refuse still
            // gets the decoding error first.
            return set_browser_interaction_active(c.app, caller_browser(c), source, active);
          },
          text_arg("source"), bool_arg("active")),
      command<CallerBrowser>(
          "set_browser_toolbar_expanded", kMain,
          [](C& c, bool expanded) { return set_browser_toolbar_expanded(c.app, caller_browser(c), expanded); },
          bool_arg("expanded")),
      command<CallerBrowser>("start_browser_drag", kMain,
                             [](C& c) { return start_browser_drag(c.app, caller_browser(c)); }),
      command<CallerBrowser>(
          "start_browser_resize", kMain,
          [](C& c, Text direction) { return start_browser_resize(c.app, caller_browser(c), direction); },
          text_arg("direction")),
      command<AppPage>(
          "set_content_opacity", kMain,
          [](C& c, double opacity) { return set_content_opacity(c.app, c.caller.label(), opacity); },
          number_arg("opacity")),
      // Bookmarks.
      command<LocalMain>("list_bookmarks", kMain, [](C& c) { return list_bookmarks(app_data(c)); }),
      command<Toolbar>("add_current_bookmark", kStore, &add_current_bookmark_command),
      command<LocalMain>("rename_bookmark", kStore,
                         [](C& c, Text id, Text title) { return rename_bookmark(app_data(c), id, title); },
                         text_arg("id"), text_arg("title")),
      command<LocalMain>("delete_bookmark", kStore, [](C& c, Text id) { return delete_bookmark(app_data(c), id); },
                         text_arg("id")),
      command<LocalMain>(
          "move_bookmark", kStore,
          [](C& c, Text id, TextOrNull category, std::uint32_t position) {
            // category is none when "categoryId" is missing or null. What a none category means
            // for the move is decided inside move_bookmark.
            return move_bookmark(app_data(c), id, category, position);
          },
          text_arg("id"), text_or_null_arg("categoryId"), u32_arg("position")),
      // Bookmark categories.
      command<LocalMain>("list_bookmark_categories", kMain,
                         [](C& c) { return list_bookmark_categories(app_data(c)); }),
      command<LocalMain>(
          "create_bookmark_category", kStore,
          [](C& c, Text title, std::uint32_t position) { return create_bookmark_category(app_data(c), title, position); },
          text_arg("title"), u32_arg("position")),
      command<LocalMain>("rename_bookmark_category", kStore,
                         [](C& c, Text id, Text title) { return rename_bookmark_category(app_data(c), id, title); },
                         text_arg("id"), text_arg("title")),
      command<LocalMain>("delete_bookmark_category", kStore,
                         [](C& c, Text id) { return delete_bookmark_category(app_data(c), id); }, text_arg("id")),
      command<LocalMain>(
          "move_bookmark_category", kStore,
          [](C& c, Text id, std::uint32_t position) { return move_bookmark_category(app_data(c), id, position); },
          text_arg("id"), u32_arg("position")),
      // History and settings.
      command<LocalMain>("list_history", kMain, [](C& c) { return list_history(app_data(c)); }),
      command<Settings>("clear_history", kStore, [](C& c) { return clear_history(app_data(c)); }),
      command<AppPage>("get_app_settings", kMain, [](C& c) { return get_app_settings(app_data(c)); }),
      command<Settings>("set_search_engine", kStore,
                        [](C& c, SearchEngine engine) { return set_search_engine(app_data(c), engine); },
                        enum_arg("engine", &read_search_engine)),
      command<Settings>(
          "set_theme_preference", kStore,
          [](C& c, ThemePreference preference) { return set_theme_preference(app_data(c), preference); },
          enum_arg("preference", &read_theme_preference)),
      command<Settings>(
          "set_keep_running_after_last_window", kStore,
          [](C& c, bool keep_running) { return set_keep_running_after_last_window(app_data(c), keep_running); },
          bool_arg("keepRunning")),
      command<Settings>("get_autostart_enabled", kMain, [](C& c) { return get_autostart_enabled(autostart(c)); }),
      command<Settings>("set_autostart_enabled", kMain,
                        [](C& c, bool enabled) { return set_autostart_enabled(autostart(c), enabled); },
                        bool_arg("enabled")),
      command<LocalMain>("show_settings_window", kMain, [](C& c) { return show_settings_window_command(c.app); }),
      // Global shortcut, runtime state and updates.
      command<Settings>("set_global_shortcut", kStore,
                        [](C& c, Text shortcut) { return set_global_shortcut(c.app, shortcut); },
                        text_arg("shortcut")),
      command<LocalMain>("get_runtime_info", kMain, &get_runtime_info_command),
      command<Settings>("check_for_updates", Runs::Task, [](C& c) { return check_for_updates_command(c.app); }),
      command<Settings>("install_update", Runs::Task, [](C& c) { return install_update_command(c.app); }),
      // Page navigation, from a toolbar to its content page.
      command<ContentWebView>("reload_browser", kMain, [](C& c) { return reload_browser(*c.content_webview); }),
      command<ContentWebView>("navigate_browser", kMain,
                              [](C& c, Text url) { return navigate_browser(*c.content_webview, url); },
                              text_arg("url")),
      command<ContentWebView>("copy_browser_url", kMain, [](C& c) { return copy_browser_url(*c.content_webview); }),
      command<ContentWebView>("current_browser_url", kMain,
                              [](C& c) { return current_browser_url(*c.content_webview); }),
      command<ContentWebView>("go_back_browser", kMain, [](C& c) { return go_back_browser(*c.content_webview); }),
      command<ContentWebView>("go_forward_browser", kMain,
                              [](C& c) { return go_forward_browser(*c.content_webview); }),
      command<ContentWebView>("open_browser_external", kMain,
                              [](C& c) { return open_browser_external(c.app, *c.content_webview); }),
      command<AppPage>("open_external_url", kMain, [](C& c, Text url) { return open_external_url(c.app, url); },
                       text_arg("url")),
  };
}

}  // namespace

// The table is built on the first call and kept for the rest of the program. The language makes
// that first initialization run once even when threads race. The returned span stays valid because
// it views this static vector.
std::span<const CommandRow> command_table() {
  static const std::vector<CommandRow> table = build_command_table();
  return table;
}

// Scans the rows in order, comparing names byte for byte, so a name differing only in case or
// trailing space is not found. The returned pointer points into the given table and is valid only
// as long as that table is.
const CommandRow* find_command(std::span<const CommandRow> table, std::string_view name) {
  auto found = std::find_if(table.begin(), table.end(), [name](const CommandRow& row) { return row.name == name; });
  return found == table.end() ? nullptr : &*found;
}

// Other tables can be run through dispatch_command directly.
bool invoke_handler(App& app, Invocation& invocation) { return dispatch_command(app, command_table(), invocation); }

// Ends one of three ways. An unknown name returns false. An inline row answers or queues before
// returning. A task row takes ownership of the invocation.
bool dispatch_command(App& app, std::span<const CommandRow> table, Invocation& invocation) {
  // The name is matched as the invocation reports it, with no trimming or case folding.
  const CommandRow* row = find_command(table, invocation.command());
  // Nothing has touched the invocation yet, so the framework still holds it intact.
  if (!row) return false;
  // Main-thread and storage rows run the handler right here. On a refusal, the handler answers
  // before it returns. When a storage row is admitted, its handler moves the invocation into the
  // queued task, so the caller must not use the invocation after this call. Task rows run the
  // whole handler later on a worker, including decoding and the caller check. The task keeps its
  // own copy of the handler, so it does not depend on the span's table outliving it. app is held
  // only by reference and must outlive the task.
  if (row->runs != Runs::Task) {
    // A storage command is admitted here and queues its own body.
    row->handler(app, invocation);
    return true;
  }
  // The task owns the invocation from here; should it be dropped unrun, the
  // reply handle still answers once, with the framework's dropped-reply text.
  app.state<Runtime>().spawn(
      Task([&app, handler = row->handler, taken = std::move(invocation)]() mutable { handler(app, taken); }));
  // True in both branches: the command has been started and will send its own answer.
  return true;
}

}  // namespace wispane
