#include "browser/page_recovery.h"

#include <optional>
#include <string>

#include "base/diag.h"
#include "browser/navigation.h"
#include "browser/registry.h"
#include "platform/press_record.h"

namespace wispane {

namespace {

enum class Recovery { None, Reload, Stop };

// Nothing loads any more: no time-out is to come over the stopped page.
void mark_stopped(BrowserEntry& browser) {
  end_loading(browser);
  browser.page_stopped = true;
}

// Decides under the registry lock; a poisoned lock or a window gone does nothing.
Recovery decide_recovery(BrowserManager& manager, std::uint64_t id, std::string& address) {
  auto entry = lock_browser_entry(manager, id);
  if (!entry) return Recovery::None;
  BrowserEntry& browser = **entry;
  const MonotonicClock::Duration now = manager.clock().now();
  if (browser.process_reloaded_at && now - *browser.process_reloaded_at < kProcessReloadWindow) {
    mark_stopped(browser);
    return Recovery::Stop;
  }
  browser.process_reloaded_at = now;
  address = browser.url;
  return Recovery::Reload;
}

void stop_page(BrowserManager& manager, std::uint64_t id) {
  if (auto entry = lock_browser_entry(manager, id)) mark_stopped(**entry);
}

}  // namespace

void on_content_process_ended(App& app, std::uint64_t id, WebView& content, WebProcessEnd end) {
  if (end == WebProcessEnd::TerminatedByProgram) return;
  auto& manager = app.state<BrowserManager>();
  std::string address;
  switch (decide_recovery(manager, id, address)) {
    case Recovery::None: return;
    case Recovery::Stop: return emit_navigation_state(app, id, NavigationState::Stopped);
    case Recovery::Reload: break;
  }
  // The engine reloads the page it showed last; a view that never showed one
  // (its process ended during the first load) goes to the window's address.
  Status reloaded = content.reload();
  if (!reloaded && !address.empty()) reloaded = content.navigate(address);
  // The program's load, not the user's: the page loaded again may print,
  // download or ask for a password only after a press of the user's in it.
  content.presses().note_asked_load_is_programs();
  if (reloaded) return;
  diag_for_browser("WEB_PROCESS_RELOAD_ERROR", id, reloaded.error());
  stop_page(manager, id);
  emit_navigation_state(app, id, NavigationState::Stopped);
}

void emit_current_navigation_state(App& app, std::uint64_t id) {
  std::optional<NavigationState> state;
  if (auto entry = lock_browser_entry(app.state<BrowserManager>(), id)) {
    const BrowserEntry& browser = **entry;
    state = browser.page_stopped ? NavigationState::Stopped
            : browser.loading    ? NavigationState::Started
                                 : NavigationState::Finished;
  }
  if (state) emit_navigation_state(app, id, *state);
}

WebViewHandlers toolbar_webview_handlers(App& app, std::uint64_t id) {
  WebViewHandlers handlers;
  handlers.on_page_load = [&app, id](WebView&, const PageLoadEvent& event) {
    if (event.kind == PageLoadKind::Finished) emit_current_navigation_state(app, id);
  };
  return handlers;
}

}  // namespace wispane
