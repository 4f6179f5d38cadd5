#pragma once

// A program with everything a browser window needs, on the fake platform: the
// registry, the auto-hide bookkeeping, both stores writing into a scratch
// folder, a manual runtime driven by the fake clock (which the registry and
// the auto-hide bookkeeping read as well), the shell opener and an exit hook
// that counts its calls. Diagnostic lines are captured.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/files.h"
#include "base/runtime/manual_runtime.h"
#include "browser/auto_hide.h"
#include "browser/factory.h"
#include "browser/registry.h"
#include "browser/window_events.h"
#include "browser/window_state.h"
#include "storage/store.h"
#include "support/fake_platform.h"
#include "support/fake_shell_open.h"

namespace wispane::testing {

namespace fs = std::filesystem;

// The state of each navigation event a toolbar page was told, in order.
inline std::vector<std::string> navigation_states_told(fake::FakeWebView& toolbar) {
  std::vector<std::string> states;
  for (const std::string& script : toolbar.scripts()) {
    auto at = script.find(R"("state":")");
    if (at == std::string::npos) continue;
    at += 9;
    states.push_back(script.substr(at, script.find('"', at) - at));
  }
  return states;
}

class BrowserFixture : public ::testing::Test {
 protected:
  BrowserFixture() {
    char tmpl[] = "/tmp/wispane-browser-XXXXXX";
    m_dir = ::mkdtemp(tmpl);
    m_app.set_monitors({Monitor{"DP-1", {0, 0}, {1920, 1080}, {0, 0, 1920, 1040}, 1.0}}, 0);
    m_app.emplace_state<BrowserManager>(m_app.clock());
    m_app.emplace_state<VisibilityController>(m_app.clock());
    m_runtime = std::make_shared<ManualRuntime>(m_app.clock());
    m_app.manage<Runtime>(m_runtime);
    m_states = std::make_shared<WindowStateStore>(state_path(), WindowStateStore::Records{});
    m_app.manage<WindowStateStore>(m_states);
    m_data = std::make_shared<AppDataStore>(m_dir / "data" / "app-data.json", default_app_data());
    m_app.manage<AppDataStore>(m_data);
    m_shell = std::make_shared<FakeShellOpener>();
    m_app.manage<ShellOpener>(m_shell);
    m_app.emplace_state<ProgramExit>(ProgramExit{[this](App&) { ++m_exits; }});
    set_diagnostic_sink_for_testing(
        [](std::string_view line, void* self) { static_cast<BrowserFixture*>(self)->m_lines.emplace_back(line); },
        this);
  }
  ~BrowserFixture() override {
    set_diagnostic_sink_for_testing(nullptr, nullptr);
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }

  fs::path state_path() const { return m_dir / "state" / "window-state.json"; }
  // From now on every write of "window-state.json" fails: its folder is a file.
  void break_state_folder() {
    fs::remove_all(m_dir / "state");
    ASSERT_TRUE(write_file_atomic(m_dir / "state", "not a folder"));
  }
  void repair_state_folder() { fs::remove_all(m_dir / "state"); }
  std::vector<std::uint64_t> ids_in_state_file() {
    std::vector<std::uint64_t> ids;
    auto bytes = read_file(state_path());
    if (!bytes) return ids;
    const StateFile file = decode_window_state(*bytes).value();
    for (const WindowRecord& r : file.windows) ids.push_back(r.id);
    return ids;
  }

  BrowserManager& manager() { return m_app.state<BrowserManager>(); }
  VisibilityController& visibility() { return m_app.state<VisibilityController>(); }
  AppDataSnapshot app_data() { return **lock_app_data(*m_data); }
  void set_keep_running(bool keep) { (*lock_app_data(*m_data))->settings.keep_running_after_last_window = keep; }

  // A new browser window on `url`, built on this (the main) thread.
  BrowserOpenResult open(const std::string& url = "https://example.com/") {
    auto opened = create_browser_on_main_thread(m_app, url);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    return opened ? *opened : BrowserOpenResult{};
  }
  std::shared_ptr<fake::FakeWindow> window_of(std::uint64_t id) {
    return m_app.fake_window(make_browser_labels(id).window_label);
  }
  std::shared_ptr<fake::FakeWebView> content_of(std::uint64_t id) {
    return m_app.fake_webview(make_browser_labels(id).content_label);
  }
  std::shared_ptr<fake::FakeWebView> toolbar_of(std::uint64_t id) {
    return m_app.fake_webview(make_browser_labels(id).toolbar_label);
  }
  bool is_live(std::uint64_t id) { return find_browser_entry(manager(), id).has_value(); }
  BrowserEntry entry_of(std::uint64_t id) { return (*lock_browser_registry(manager()))->entries.at(id); }

  fs::path m_dir;
  fake::FakeApp m_app;
  std::shared_ptr<ManualRuntime> m_runtime;
  std::shared_ptr<WindowStateStore> m_states;
  std::shared_ptr<AppDataStore> m_data;
  std::shared_ptr<FakeShellOpener> m_shell;
  int m_exits = 0;
  std::vector<std::string> m_lines;
};

}  // namespace wispane::testing
