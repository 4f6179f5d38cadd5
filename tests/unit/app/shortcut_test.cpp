/*
 * Tests the global shortcut in three parts: the press handler, registration at start, and
 * set_global_shortcut, both called directly and through the dispatcher. start_with stores a text
 * in the settings under the app-data lock and then runs the start registration, which every other
 * step builds on. A change registers the new text, saves it, and only then unregisters the old
 * one. If a step fails, the steps already done are undone in reverse, and each failed undo is
 * named in the reply. The ShortcutStatus keeps the current text, whether it is ready, and the last
 * error.
 */
#include "app/shortcut.h"

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "shell_fixture.h"
#include "storage/codec.h"
#include "storage/load.h"

namespace wispane::testing {
namespace {

class Shortcut : public ShellFixture {
 protected:
  // The program keeps its shortcut status as app state, so the tests read and poison the same
  // object.
  ShortcutStatus& status() { return m_app.state<ShortcutStatus>(); }
  // The in-memory stored text, as opposed to shortcut_in_file, which reads the disk.
  std::string stored_shortcut() { return app_data().settings.shortcut; }
  std::string shortcut_in_file() {
    auto bytes = read_file(m_data->path);
    // "<no file>" tells a file that was never written apart from any stored text.
    if (!bytes) return "<no file>";
    return decode_app_data(*bytes).value().settings.shortcut;
  }
  // Writes only the in-memory snapshot, not the file; ARefusedRegistrationChangesNothing relies on
  // this when it expects no file afterwards.
  void start_with(const std::string& text) {
    (*lock_app_data(*m_data))->settings.shortcut = text;
    register_shortcut_at_start(m_app);
  }
};

// --- the handler --------------------------------------------------------------

TEST_F(Shortcut, APressHidesTheVisibleTargetAndTheNextBringsItBack) {
  start_with("Ctrl+Alt+B");
  open();
  // The first press hides the target window, and the second shows it again and gives it the focus.
  ASSERT_TRUE(m_shortcuts->press("Ctrl+Alt+B"));
  EXPECT_FALSE(visible(1));
  ASSERT_TRUE(m_shortcuts->press("Ctrl+Alt+B"));
  EXPECT_TRUE(visible(1));
  EXPECT_TRUE(window_of(1)->focused());
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
}

TEST_F(Shortcut, AReleaseDoesNothing) {
  start_with("Ctrl+Alt+B");
  open();
  // Release events reach the handler, but the window stays as it was.
  ASSERT_TRUE(m_shortcuts->release("Ctrl+Alt+B"));
  EXPECT_TRUE(visible(1));
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(Shortcut, ActsOnTheLowestSavedIdOnceTheLastActiveWindowIsGone) {
  start_with("Ctrl+Alt+B");
  open();
  open();
  // Window 2 is marked last active and then closed, so the handler must fall back to window 1.
  visibility().last_active_browser = 2;
  window_of(2)->request_close();
  m_app.run_pending();
  ASSERT_FALSE(find_window_state(*m_states, 2));
  ASSERT_TRUE(m_shortcuts->press("Ctrl+Alt+B"));
  EXPECT_FALSE(visible(1));
}

TEST_F(Shortcut, WithoutABrowserWindowAPressOnlyWritesTheError) {
  start_with("Ctrl+Alt+B");
  // The launcher is hidden; with no browser window, the press only writes the error and does not
  // show the launcher.
  main_window().hide().value();
  ASSERT_TRUE(m_shortcuts->press("Ctrl+Alt+B"));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"GLOBAL_SHORTCUT_ERROR 当前没有浏览窗口"}));
  EXPECT_FALSE(main_window().is_visible().value());
}

TEST_F(Shortcut, AFailedVisibilityQueryIsWritten) {
  start_with("Ctrl+Alt+B");
  open();
  // The visibility query fails once. The error is written with its tag, and the window is left
  // visible.
  window_of(1)->failures().fail_next("is_visible", "查询失败");
  ASSERT_TRUE(m_shortcuts->press("Ctrl+Alt+B"));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"GLOBAL_SHORTCUT_ERROR 查询失败"}));
  EXPECT_TRUE(visible(1));
}

// --- registration at start -------------------------------------------------------

TEST_F(Shortcut, StartRegistersTheStoredTextAndRecordsItReady) {
  // A stored text other than the default shows that the start reads the settings.
  start_with("Ctrl+Shift+K");
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Shift+K"}));
  EXPECT_TRUE(is_shortcut_ready(status()));
  EXPECT_EQ(current_shortcut(status()), "Ctrl+Shift+K");
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(Shortcut, AStartRegistrationHeldElsewhereIsRecordedAndWritten) {
  m_shortcuts->hold_by_other_program("Ctrl+Alt+B");
  start_with("Ctrl+Alt+B");
  const std::string error = "Ctrl+Alt+B 注册失败：" + std::string(kShortcutTakenText);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"GLOBAL_SHORTCUT_REGISTER_ERROR " + error}));
  EXPECT_FALSE(is_shortcut_ready(status()));
  EXPECT_EQ(current_shortcut_error(status()), error);
}

TEST_F(Shortcut, StartFallsBackToTheDefaultWhenTheSettingsCannotBeRead) {
  (*lock_app_data(*m_data))->settings.shortcut = "Ctrl+Shift+K";
  // With the snapshot lock poisoned, the stored Ctrl+Shift+K cannot be read, so the default
  // Ctrl+Alt+B is registered and reported ready.
  m_data->snapshot.poison_for_testing();
  register_shortcut_at_start(m_app);
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Alt+B"}));
  EXPECT_TRUE(is_shortcut_ready(status()));
}

TEST_F(Shortcut, AStartTextThatDoesNotParseFailsWithTheTextFirst) {
  // "Ctrl+" cannot be parsed. Exactly one line is written, and rfind(...,0)==0 checks that it
  // starts with the tag, the text and the failure words.
  start_with("Ctrl+");
  ASSERT_EQ(m_lines.size(), 1u);
  EXPECT_EQ(m_lines[0].rfind("GLOBAL_SHORTCUT_REGISTER_ERROR Ctrl+ 注册失败：", 0), 0u) << m_lines[0];
}

// --- set_global_shortcut ------------------------------------------------------------

TEST_F(Shortcut, ChangingSwapsTheRegistrationStoresTheTrimmedTextAndMarksItReady) {
  start_with("Ctrl+Alt+B");
  // The surrounding spaces and tab are trimmed away. The reply is the whole settings object,
  // holding the new text.
  auto reply = set_global_shortcut(m_app, "  Ctrl+Shift+K \t");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"searchEngine":"bing","shortcut":"Ctrl+Shift+K","themePreference":"system",)"
                           R"("keepRunningAfterLastWindow":true})");
  EXPECT_EQ((*reply)["shortcut"], "Ctrl+Shift+K");
  EXPECT_EQ(shortcut_in_file(), "Ctrl+Shift+K");
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Shift+K"}));
  // The old text is no longer registered, so pressing it finds no handler.
  EXPECT_FALSE(m_shortcuts->press("Ctrl+Alt+B"));
  EXPECT_TRUE(is_shortcut_ready(status()));
  EXPECT_EQ(current_shortcut(status()), "Ctrl+Shift+K");
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(Shortcut, TheSameRegisteredTextIsWrittenAgainWithoutTouchingTheRegistration) {
  start_with("Ctrl+Alt+B");
  // The call count taken here proves that saving the same text makes no call to the facility at
  // all.
  const size_t calls = m_shortcuts->calls().size();
  auto reply = set_global_shortcut(m_app, "Ctrl+Alt+B");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(shortcut_in_file(), "Ctrl+Alt+B");
  EXPECT_EQ(m_shortcuts->calls().size(), calls);
}

TEST_F(Shortcut, TheSameTextAfterAFailedStartIsRegisteredAndBecomesReady) {
  // The first registration fails, so the start leaves the status not ready.
  m_shortcuts->fail_next_register("暂时不可用");
  start_with("Ctrl+Alt+B");
  ASSERT_FALSE(is_shortcut_ready(status()));
  auto reply = set_global_shortcut(m_app, "Ctrl+Alt+B");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(m_shortcuts->is_registered("Ctrl+Alt+B"));
  EXPECT_TRUE(is_shortcut_ready(status()));
  // Nothing was registered for the old text, so nothing was unregistered.
  EXPECT_EQ(m_shortcuts->calls().back(), "register Ctrl+Alt+B");
}

struct RefusedRegistration {
  const char* name;
  const char* text;
  std::string facility_error;
};

TEST_F(Shortcut, ARefusedRegistrationChangesNothing) {
  // The empty case checks only the prefix, because its error text does not come from the fake
  // facility.
  const RefusedRegistration cases[] = {
      {"empty", "", std::string()},
      {"held elsewhere", "Ctrl+Alt+K", std::string(kShortcutTakenText)},
  };
  start_with("Ctrl+Alt+B");
  m_shortcuts->hold_by_other_program("Ctrl+Alt+K");
  for (const auto& c : cases) {
    auto reply = set_global_shortcut(m_app, c.text);
    ASSERT_FALSE(reply) << c.name;
    const std::string prefix = std::string(c.text) + " 注册失败：";
    EXPECT_EQ(reply.error().rfind(prefix, 0), 0u) << c.name << ": " << reply.error();
    if (!c.facility_error.empty()) {
      EXPECT_EQ(reply.error(), prefix + c.facility_error) << c.name;
    }
    EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Alt+B"})) << c.name;
    EXPECT_EQ(stored_shortcut(), "Ctrl+Alt+B") << c.name;
    EXPECT_EQ(current_shortcut(status()), "Ctrl+Alt+B") << c.name;
    EXPECT_TRUE(is_shortcut_ready(status())) << c.name;
  }
  // Neither refused change got as far as a save, so the file was never created.
  EXPECT_FALSE(fs::exists(m_data->path));
}

TEST_F(Shortcut, AFailedSaveUnregistersTheNewText) {
  start_with("Ctrl+Alt+B");
  // Accepted by the facility, refused by the validation after the registration.
  const std::string long_text = "Ctrl+" + std::string(130, ' ') + "K";
  auto reply = set_global_shortcut(m_app, long_text);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "快捷键长度必须为 1 到 128 个字符");
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Alt+B"}));
  EXPECT_EQ(current_shortcut(status()), "Ctrl+Alt+B");
}

TEST_F(Shortcut, AFailedSaveNamesAFailedUnregisteringOfTheNewText) {
  start_with("Ctrl+Alt+B");
  // The save fails on the poisoned write lock, and unregistering the new text fails too. Both
  // texts are joined with "；", and the status keeps the old text.
  m_data->write_lock.poison_for_testing();
  m_shortcuts->fail_next_unregister("注销被拒绝");
  auto reply = set_global_shortcut(m_app, "Ctrl+Shift+K");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "应用数据写入锁不可用；新快捷键注销失败：注销被拒绝");
  EXPECT_EQ(current_shortcut(status()), "Ctrl+Alt+B");
}

TEST_F(Shortcut, AFailedUnregisteringOfTheOldTextRollsEverythingBack) {
  start_with("Ctrl+Alt+B");
  // The failing unregister is the old text's, because the new text was already registered and
  // saved. The undo restores the old registration, the stored text and the file.
  m_shortcuts->fail_next_unregister("旧键释放失败");
  auto reply = set_global_shortcut(m_app, "Ctrl+Shift+K");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "旧快捷键注销失败：旧键释放失败");
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Alt+B"}));
  EXPECT_EQ(stored_shortcut(), "Ctrl+Alt+B");
  EXPECT_EQ(shortcut_in_file(), "Ctrl+Alt+B");
  EXPECT_EQ(current_shortcut(status()), "Ctrl+Alt+B");
  EXPECT_TRUE(is_shortcut_ready(status()));
}

// The old text's unregistering fails, and so do both undo steps; the reply
// names all three in order.
TEST_F(Shortcut, EveryFailedUndoStepIsNamedInTheReply) {
  start_with("Ctrl+Alt+B");
  // Unregistering fails for the old text and then for the new one; the first
  // failure also takes the data folder away, so that writing the old text
  // back fails as well.
  struct FailingUnregisters final : GlobalShortcuts {
    FakeGlobalShortcuts& inner;
    std::function<void()> on_first;
    int unregisters = 0;
    explicit FailingUnregisters(FakeGlobalShortcuts& shortcuts) : inner(shortcuts) {}
    Status register_shortcut(std::string_view text, ShortcutHandler handler) override {
      return inner.register_shortcut(text, std::move(handler));
    }
    Status unregister_shortcut(std::string_view) override {
      // The first unregister is the old text's. Before it fails, on_first replaces the data folder
      // with a plain file, so writing the old settings back fails too.
      if (++unregisters == 1) {
        on_first();
        return Error{"旧键释放失败"};
      }
      return Error{"新键释放失败"};
    }
    Status unregister_all() override { return inner.unregister_all(); }
  };
  auto failing = std::make_shared<FailingUnregisters>(*m_shortcuts);
  const fs::path folder = m_data->path.parent_path();
  failing->on_first = [folder] {
    fs::remove_all(folder);
    ASSERT_TRUE(write_file_atomic(folder, "not a folder"));
  };
  // The fixture's Switchable forwarder now sends the program's calls to this wrapper instead of
  // the fake.
  m_shortcut_override = failing;
  auto reply = set_global_shortcut(m_app, "Ctrl+Shift+K");
  ASSERT_FALSE(reply);
  const std::string expected = "旧快捷键注销失败：旧键释放失败；新快捷键回收失败：新键释放失败；设置回滚失败：";
  EXPECT_EQ(reply.error().rfind(expected, 0), 0u) << reply.error();
  // The rollback's own error text is only required to be non-empty after the prefix.
  EXPECT_GT(reply.error().size(), expected.size());
  EXPECT_EQ(current_shortcut(status()), "Ctrl+Alt+B");
  EXPECT_TRUE(is_shortcut_ready(status()));
}

TEST(AppendRollbackError, AddsTheLabelAndErrorOnlyWhenTheStepFailed) {
  // With a successful step the main text comes back unchanged; with a failed one, "；label：error"
  // is appended.
  EXPECT_EQ(append_rollback_error("主错误", "标签", ok()), "主错误");
  EXPECT_EQ(append_rollback_error("主错误", "标签", Error{"次错误"}), "主错误；标签：次错误");
}

TEST_F(Shortcut, APoisonedChangeLockRefusesTheChange) {
  start_with("Ctrl+Alt+B");
  // A poisoned update lock refuses the change before the registration is touched.
  status().update_lock.poison_for_testing();
  auto reply = set_global_shortcut(m_app, "Ctrl+Shift+K");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "快捷键设置正在被其他操作占用");
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Alt+B"}));
}

// --- through the dispatcher ------------------------------------------------------------

class ShortcutCommands : public Shortcut {
 protected:
  // Routes m_app.invoke through the program's dispatcher, so these tests use the pages' command
  // path.
  void SetUp() override { m_app.hooks().invoke_handler = invoke_handler; }
};

TEST_F(ShortcutCommands, RuntimeInfoReportsTheNewShortcutAfterAChange) {
  start_with("Ctrl+Alt+B");
  auto changed = m_app.invoke("settings", "set_global_shortcut", {{"shortcut", "Ctrl+Shift+K"}});
  m_runtime->run_due();  // the change answers from the app-data write queue
  ASSERT_EQ(changed->state(), fake::FakeReply::State::Resolved) << changed->value();
  // The runtime info reads the shortcut status, so after a successful change it shows the new text
  // as ready with no error.
  auto info = nlohmann::json::parse(m_app.invoke("main", "get_runtime_info")->value());
  EXPECT_EQ(info["shortcut"], "Ctrl+Shift+K");
  EXPECT_EQ(info["shortcutReady"], true);
  EXPECT_TRUE(info["shortcutError"].is_null());
}

TEST_F(ShortcutCommands, RuntimeInfoReportsTheStartError) {
  m_shortcuts->hold_by_other_program("Ctrl+Alt+B");
  start_with("Ctrl+Alt+B");
  auto info = nlohmann::json::parse(m_app.invoke("main", "get_runtime_info")->value());
  EXPECT_EQ(info["shortcutReady"], false);
  EXPECT_EQ(info["shortcutError"], "Ctrl+Alt+B 注册失败：" + std::string(kShortcutTakenText));
}

TEST_F(ShortcutCommands, RuntimeInfoFallsBackWhenTheStatusLockIsUnusable) {
  start_with("Ctrl+Shift+K");
  // With the status lock poisoned, the runtime info falls back to the default text, not ready,
  // with a null error.
  status().status.poison_for_testing();
  auto info = nlohmann::json::parse(m_app.invoke("main", "get_runtime_info")->value());
  EXPECT_EQ(info["shortcut"], "Ctrl+Alt+B");
  EXPECT_EQ(info["shortcutReady"], false);
  EXPECT_TRUE(info["shortcutError"].is_null());
}

TEST_F(ShortcutCommands, SetGlobalShortcutDecodesFirstAndAdmitsOnlyTheSettingsPages) {
  start_with("Ctrl+Alt+B");
  // A mistyped argument is refused while decoding, before the caller's page is checked, even when
  // the call comes from a content page.
  auto wrong_type = m_app.invoke("browser-content-1", "set_global_shortcut", {{"shortcut", 5}});
  EXPECT_EQ(wrong_type->state(), fake::FakeReply::State::Rejected);
  EXPECT_EQ(wrong_type->value().rfind("invalid args `shortcut` for command `set_global_shortcut`: ", 0), 0u)
      << wrong_type->value();
  open();
  // A toolbar page may not change settings. The reply carries the refusal text, and the
  // registration stays unchanged.
  auto from_toolbar = m_app.invoke("browser-toolbar-1", "set_global_shortcut", {{"shortcut", "Ctrl+Shift+K"}});
  EXPECT_EQ(from_toolbar->value(), "远程网页无权调用设置命令");
  EXPECT_EQ(m_shortcuts->registered(), (std::vector<std::string>{"Ctrl+Alt+B"}));
}

}  // namespace
}  // namespace wispane::testing
