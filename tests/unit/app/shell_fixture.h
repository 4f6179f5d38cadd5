#pragma once

// The program's shell around real browser windows on the fake platform: the
// launcher and the settings window, the shortcut status, the fake tray and
// global shortcuts, and the exit rules as the run-event hook.

#include <memory>
#include <string>

#include "app/exit_rules.h"
#include "app/shortcut_status.h"
#include "support/fake_global_shortcut.h"
#include "support/fake_tray.h"
#include "unit/browser/browser_fixture.h"

namespace wispane::testing {

class ShellFixture : public BrowserFixture {
 protected:
  // The registry keeps its first registration, so the program gets this
  // forwarder and a test may point it elsewhere.
  struct Switchable final : GlobalShortcuts {
    ShellFixture& fixture;
    explicit Switchable(ShellFixture& f) : fixture(f) {}
    Status register_shortcut(std::string_view text, ShortcutHandler handler) override {
      return fixture.shortcut_facility().register_shortcut(text, std::move(handler));
    }
    Status unregister_shortcut(std::string_view text) override {
      return fixture.shortcut_facility().unregister_shortcut(text);
    }
    Status unregister_all() override { return fixture.shortcut_facility().unregister_all(); }
  };

  ShellFixture() {
    m_app.hooks().on_run_event = &on_run_event;
    m_app.set_cursor(PhysicalPosition{100, 100});
    m_app.emplace_state<ShortcutStatus>();
    m_shortcuts = std::make_shared<FakeGlobalShortcuts>();
    m_app.manage<GlobalShortcuts>(std::make_shared<Switchable>(*this));
    m_tray = std::make_shared<FakeTray>();
    m_app.manage<Tray>(m_tray);
    m_main = m_app.create_window({.label = "main", .page_url = "index.html"}).value();
    m_settings =
        m_app.create_window({.label = "settings", .visible = false, .page_url = "index.html?view=settings"}).value();
  }

  fake::FakeWindow& main_window() { return *m_app.fake_window("main"); }
  fake::FakeWindow& settings_window() { return *m_app.fake_window("settings"); }
  bool visible(std::uint64_t id) { return window_of(id)->is_visible().value(); }

  // The facility the program reaches; the fake unless a test swaps in another.
  GlobalShortcuts& shortcut_facility() { return m_shortcut_override ? *m_shortcut_override : *m_shortcuts; }

  std::shared_ptr<FakeGlobalShortcuts> m_shortcuts;
  std::shared_ptr<GlobalShortcuts> m_shortcut_override;
  std::shared_ptr<FakeTray> m_tray;
  std::shared_ptr<Window> m_main;
  std::shared_ptr<Window> m_settings;
};

}  // namespace wispane::testing
