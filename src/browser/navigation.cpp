#include "browser/navigation.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>

#include "base/clock.h"
#include "base/diag.h"
#include "base/json/write.h"
#include "base/runtime/runtime.h"
#include "browser/history_recording.h"
#include "browser/registry.h"
#include "browser/user_actions.h"
#include "browser/webview_ops.h"
#include "browser/window_state.h"
#include "platform/shell_open.h"

namespace wispane {

namespace {

constexpr std::string_view kPopupSourceGoneText = "发起弹窗的网页已关闭";
constexpr std::string_view kDefaultWindowTitle = "Wispane";
constexpr std::string_view kNoUserActionText = "没有用户操作";
// How long a failed load waits for the load it may have been stopped for.
constexpr std::chrono::milliseconds kFailureSettles{500};

// Ends the load `seq` of browser `id` as failed, when it is still the one loading.
void load_failure_task(App& app, std::uint64_t id, std::uint64_t seq);

std::string_view state_text(NavigationState state) {
  switch (state) {
    case NavigationState::Started: return "started";
    case NavigationState::Finished: return "finished";
    case NavigationState::Timeout: return "timeout";
    case NavigationState::Title: return "title";
    case NavigationState::Stopped: return "stopped";
  }
  return "started";
}

std::uint64_t saturating_increment(std::uint64_t value) {
  return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

// The window's saved address follows its page up to the record's own limit,
// which is not the history's: a page reached by a long link comes back at the
// next start though it makes no history entry. Past the limit the record keeps
// the window's last address within it, which the page was reached by.
void record_page_address(App& app, std::uint64_t id, const std::string& address) {
  if (!is_recordable_window_url(address)) return;
  (void)record_window_url(app.state<Runtime>(), app.state<WindowStateStore>(), id, address);
}

void on_load_started(App& app, std::uint64_t id, const std::string& address, LoadCause cause) {
  std::uint64_t seq = 0;
  {
    auto entry = lock_browser_entry(app.state<BrowserManager>(), id);
    if (!entry) return;
    BrowserEntry& browser = **entry;
    seq = saturating_increment(browser.navigation_seq);
    browser.navigation_seq = seq;
    browser.active_navigation = seq;
    browser.append_navigation_start({address, seq});
    browser.loading = true;
    browser.page_stopped = false;
    browser.url = address;
    browser.title.clear();
    if (cause == LoadCause::User) browser.page_loads.note_user_load();
  }
  record_page_address(app, id, address);
  emit_navigation_state(app, id, NavigationState::Started);
  app.state<Runtime>().spawn_after(kNavigationTimeout,
                                   Task([&app, id, seq] { navigation_timeout_task(app, id, seq); }));
}

// The oldest queued start of `address`, or the end of the queue.
std::deque<NavigationStart>::iterator queued_start(BrowserEntry& browser, const std::string& address) {
  auto& starts = browser.recent_navigations;
  return std::find_if(starts.begin(), starts.end(), [&](const NavigationStart& start) { return start.url == address; });
}

// Whether a finish belongs to the active load (the matching rule): a finish of
// an older, superseded start, or one reported while the web view already shows
// another address, changes nothing.
bool accept_finish(BrowserEntry& browser, const std::string& address, const std::string& current) {
  if (!browser.active_navigation) return false;
  const std::uint64_t active = *browser.active_navigation;
  auto& starts = browser.recent_navigations;
  auto match = queued_start(browser, address);
  std::optional<bool> matched_is_active;
  if (match != starts.end()) {
    matched_is_active = match->navigation_seq == active;
    starts.erase(match);  // stands even when the finish is ignored
  }
  if (current != address) return false;
  if (matched_is_active) return *matched_is_active;
  // A redirect target matches no start: accepted only when no older start is
  // still waiting for its own finish.
  return std::all_of(starts.begin(), starts.end(),
                     [&](const NavigationStart& start) { return start.navigation_seq == active; });
}

void on_load_finished(App& app, std::uint64_t id, WebView& content, const std::string& address, LoadCause cause) {
  auto current = content.url();
  if (!current) return;
  const std::string current_address = normalized_address(*current);
  std::optional<std::string> fold_into;
  {
    auto entry = lock_browser_entry(app.state<BrowserManager>(), id);
    if (!entry) return;
    BrowserEntry& browser = **entry;
    if (!accept_finish(browser, address, current_address)) return;
    end_loading(browser);
    browser.url = address;
    const auto now = app.state<BrowserManager>().clock().now();
    if (cause == LoadCause::Page && browser.page_loads.note_page_load(now)) fold_into = browser.newest_visit_id;
  }
  record_page_address(app, id, address);
  if (auto record = find_window_state(app.state<WindowStateStore>(), id)) {
    if (Status zoomed = content.set_zoom(record->zoom); !zoomed)
      diag_for_browser("WINDOW_ZOOM_RESTORE_ERROR", id, zoomed.error());
    if (auto applied = apply_content_opacity(content, record->opacity); !applied)
      diag_for_browser("WINDOW_OPACITY_RESTORE_ERROR", id, applied.error());
  }
  emit_navigation_state(app, id, NavigationState::Finished);
  record_visit(app, id, std::move(fold_into));
}

// NOTE: a load that ends without its page is not a finish: it records no
// address and no visit. Only its start leaves the queue, which the finish of a
// later load of the same address (a retry, a reload) would otherwise be taken
// for, and which would hold off a redirected load's finish.
// The active load's failure ends its loading (load_failure_task), unless the
// next load starts meanwhile: the engine reports a load it stopped for the
// next one as failed too, just before that one starts.
// A load that turned out to be a download leaves the page before it on
// screen, so the window settles back on that page at once (its address in the
// saved record, the toolbar no longer loading) without a new visit. A window
// that had shown no page yet stays empty, and its record keeps no address, so
// that the next start does not bring the download back.
void on_load_failed(App& app, std::uint64_t id, const std::string& address, const std::optional<KeptPage>& kept) {
  std::optional<std::string> kept_address;
  std::uint64_t failed = 0;
  {
    auto entry = lock_browser_entry(app.state<BrowserManager>(), id);
    if (!entry) return;
    BrowserEntry& browser = **entry;
    auto match = queued_start(browser, address);
    if (match == browser.recent_navigations.end()) return;
    const bool active = browser.active_navigation && match->navigation_seq == *browser.active_navigation;
    browser.recent_navigations.erase(match);
    if (!active) return;
    if (!kept) {
      failed = *browser.active_navigation;
    } else {
      kept_address = normalized_address(kept->url);
      end_loading(browser);
      browser.url = *kept_address;
      browser.title = kept->title;
    }
  }
  if (!kept_address) {
    app.state<Runtime>().spawn_after(kFailureSettles, Task([&app, id, failed] { load_failure_task(app, id, failed); }));
    return;
  }
  if (kept_address->empty())
    (void)record_window_url(app.state<Runtime>(), app.state<WindowStateStore>(), id, {});
  else
    record_page_address(app, id, *kept_address);
  emit_navigation_state(app, id, NavigationState::Finished);
}

}  // namespace

void end_loading(BrowserEntry& browser) {
  browser.loading = false;
  browser.active_navigation.reset();
  browser.recent_navigations.clear();
}

UrlSchemeClass classify_url_scheme(const Url& url) {
  const std::string_view scheme = url.scheme();
  if (scheme == "tel" || scheme == "sms" || scheme == "mailto") return UrlSchemeClass::External;
  if (scheme == "http" || scheme == "https") return UrlSchemeClass::Web;
  return UrlSchemeClass::Other;
}

std::string normalized_address(std::string_view text) {
  auto url = Url::parse(text);
  if (!url) return std::string(text);
  url->clear_password();
  return url->href();
}

void launch_external_url(App& app, WebView& page, const Url& url) {
  if (classify_url_scheme(url) != UrlSchemeClass::External) return;
  Status opened = allow_external_hand_over(page.presses()) ? app.state<ShellOpener>().open(url.href())
                                                           : Status(Error{std::string(kNoUserActionText)});
  if (!opened) diag_fields("EXTERNAL_PROTOCOL_ERROR", {{"scheme", url.scheme()}, {"error", opened.error()}});
}

NavigationDecision on_navigation_request(App& app, WebView& page, std::string_view address) {
  auto url = Url::parse(address);
  if (!url) return NavigationDecision::Cancel;
  switch (classify_url_scheme(*url)) {
    case UrlSchemeClass::Web: return NavigationDecision::Allow;
    case UrlSchemeClass::External: launch_external_url(app, page, *url); return NavigationDecision::Cancel;
    case UrlSchemeClass::Other: return NavigationDecision::Cancel;
  }
  return NavigationDecision::Cancel;
}

void on_new_window_request(App& app, WebView& page, std::string_view content_label, std::string_view target) {
  auto url = Url::parse(target);
  if (!url) return;
  switch (classify_url_scheme(*url)) {
    case UrlSchemeClass::External: launch_external_url(app, page, *url); return;
    case UrlSchemeClass::Other: return;
    case UrlSchemeClass::Web: break;
  }
  auto content = app.webview(content_label);
  Status loaded = content ? content->navigate(url->href()) : Status(Error{std::string(kPopupSourceGoneText)});
  if (!loaded) diag("BROWSER_POPUP_ERROR", loaded.error());
}

void on_page_load(App& app, std::uint64_t id, WebView& content, const PageLoadEvent& event) {
  const std::string normalized = normalized_address(event.url);
  switch (event.kind) {
    case PageLoadKind::Started: return on_load_started(app, id, normalized, event.cause);
    case PageLoadKind::Finished: return on_load_finished(app, id, content, normalized, event.cause);
    case PageLoadKind::Failed: return on_load_failed(app, id, normalized, event.kept);
  }
}

void on_document_title_changed(App& app, std::uint64_t id, const std::string& title) {
  std::string window_label;
  {
    auto entry = lock_browser_entry(app.state<BrowserManager>(), id);
    if (!entry) return;
    (*entry)->title = title;
    window_label = (*entry)->labels.window_label;
  }
  emit_navigation_state(app, id, NavigationState::Title);
  retitle_history(app, id, title);
  // A blank title still names the window: after the program's own name.
  if (auto window = app.window(window_label))
    (void)window->set_title(title.empty() ? std::string(kDefaultWindowTitle) : title);
}

void navigation_timeout_task(App& app, std::uint64_t id, std::uint64_t seq) {
  {
    auto entry = lock_browser_entry(app.state<BrowserManager>(), id);
    if (!entry) return;
    BrowserEntry& browser = **entry;
    if (!browser.loading || browser.active_navigation != seq) return;
    end_loading(browser);
  }
  emit_navigation_state(app, id, NavigationState::Timeout);
}

namespace {

std::string state_script(std::uint64_t id, NavigationState state, const std::string& url, const std::string& title,
                         bool best_effort) {
  json::Value detail = json::Value::object();
  detail["browserId"] = id;
  detail["state"] = state_text(state);
  detail["url"] = url;
  detail["title"] = title;
  detail["bestEffort"] = best_effort;
  auto written = json::write(detail, json::Layout::compact);
  if (!written) return {};
  std::string script = "(() => {const detail=";
  script += *written;
  script +=
      ";document.body.dataset.browserLoadState=detail.state;document.body.dataset.browserUrl=detail.url;"
      "document.body.dataset.browserTitle=detail.title;window.dispatchEvent(new CustomEvent('";
  script += kNavigationStateEvent;
  script += "',{detail}));})()";
  return script;
}

void emit_state(App& app, std::uint64_t id, NavigationState state, bool best_effort) {
  std::string toolbar_label;
  std::string script;
  {
    auto entry = lock_browser_entry(app.state<BrowserManager>(), id);
    if (!entry) return;
    toolbar_label = (*entry)->labels.toolbar_label;
    script = state_script(id, state, (*entry)->url, (*entry)->title, best_effort);
  }
  if (script.empty()) return;
  if (auto toolbar = app.webview(toolbar_label)) (void)toolbar->eval(script);
}

void load_failure_task(App& app, std::uint64_t id, std::uint64_t seq) {
  {
    auto entry = lock_browser_entry(app.state<BrowserManager>(), id);
    if (!entry) return;
    BrowserEntry& browser = **entry;
    if (!browser.loading || browser.active_navigation != seq || browser.page_stopped) return;
    end_loading(browser);
  }
  // "timeout" without best effort is the toolbar's word for a load that failed.
  emit_state(app, id, NavigationState::Timeout, false);
}

}  // namespace

std::string navigation_state_script(std::uint64_t id, NavigationState state, const std::string& url,
                                    const std::string& title) {
  return state_script(id, state, url, title, state == NavigationState::Timeout);
}

void emit_navigation_state(App& app, std::uint64_t id, NavigationState state) {
  emit_state(app, id, state, state == NavigationState::Timeout);
}


WebViewHandlers content_webview_handlers(App& app, std::uint64_t id, std::string content_label) {
  WebViewHandlers handlers;
  handlers.on_navigation = [&app](WebView& page, const std::string& url) {
    return on_navigation_request(app, page, url);
  };
  handlers.on_new_window = [&app, label = std::move(content_label)](WebView& page, const std::string& url) {
    on_new_window_request(app, page, label, url);
  };
  handlers.on_page_load = [&app, id](WebView& view, const PageLoadEvent& event) {
    on_page_load(app, id, view, event);
  };
  handlers.on_title_changed = [&app, id](WebView&, const std::string& title) {
    on_document_title_changed(app, id, title);
  };
  handlers.on_user_action = [](WebView& page, const UserActionRequest& request) {
    return decide_user_action(page.presses(), request);
  };
  return handlers;
}

}  // namespace wispane
