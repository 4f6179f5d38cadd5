/*
 * Tests the command dispatcher through a fake app. The fixture builds the launcher, a hidden
 * settings window and browser 5, whose window holds a toolbar, a content view on a remote page and
 * one resize border, and registers browser 5 in the registry. Invocations go through the program's
 * own handler until a test fills m_table; from then on they go through dispatch_command over those
 * rows. The tests cover exact name matching, agreement between the command table and a
 * hand-written caller-check list, decoding before the caller check, task commands answering
 * exactly once, and task checks judging the page as it was when the message was sent. A Task reply
 * stays pending until run_tasks drives the manual runtime, so each Task invocation must be
 * followed by run_tasks before its reply is read.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <map>
#include <set>
#include <thread>

#include "app/shortcut_status.h"
#include "base/runtime/manual_runtime.h"
#include "storage/store.h"
#include "support/fake_platform.h"
#include "temp_folder.h"

namespace wispane {
namespace {

using fake::FakeApp;
using fake::FakeReply;

// The page both the content view and the registry entry of browser 5 start on; the bookmark test
// expects the bookmarked url to equal it.
constexpr const char* kRemote = "https://example.com/";

// The processor name the system reports, as the runtime info answers it.
std::string machine_architecture() {
  // uname fills the struct and returns 0 on success; on failure the result is the empty string,
  // which AnswersTheRuntimeInfoToTheLauncherOnly refuses with ASSERT_FALSE.
  utsname names{};
  return ::uname(&names) == 0 ? names.machine : "";
}

// A program with the launcher, the settings window and browser 5 (toolbar,
// content showing a remote page, three borders), dispatching through `table`.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty table leaves every command to the program's real handler and table. A non-empty
    // table lets a test define its own rows, even under a real name such as open_browser, and
    // dispatch only among them.
    m_app.hooks().invoke_handler = [this](App& app, Invocation& invocation) {
      return m_table.empty() ? invoke_handler(app, invocation) : dispatch_command(app, m_table, invocation);
    };
    // The states and the runtime are registered before any window exists, so command bodies and
    // checks find them. Managing the ManualRuntime means Task commands are queued on it instead of
    // running during invoke.
    m_app.emplace_state<BrowserManager>();
    m_app.emplace_state<ShortcutStatus>();
    m_app.manage<Runtime>(m_runtime);
    ASSERT_TRUE(m_app.create_window({.label = "main", .title = "Wispane", .page_url = "index.html"}));
    // The settings window is the caller that the Settings checks accept; it is created hidden, on
    // the settings view of the local page.
    ASSERT_TRUE(m_app.create_window(
        {.label = "settings", .title = "设置 — Wispane", .visible = false, .page_url = "index.html?view=settings"}));
    auto window = m_app.create_window({.label = "browser-window-5", .title = "Wispane"});
    ASSERT_TRUE(window);
    // These are the labels the tests invoke as browser-content-5, browser-toolbar-5 and
    // browser-resize-south-5.
    const BrowserLabels labels = make_browser_labels(5);
    for (const auto& [label, url, kind] :
         {std::tuple{labels.content_label, std::string(kRemote), WebViewKind::ContentPage},
          std::tuple{labels.toolbar_label, std::string("index.html?view=browser&browserId=5"), WebViewKind::LocalPage},
          std::tuple{labels.resize_south_label, std::string("index.html?view=resize"), WebViewKind::LocalPage}}) {
      // Only the content child has the ContentPage kind and a remote URL; the toolbar and the
      // border are local pages. Each child is 100 by 100.
      ASSERT_TRUE((*window)->add_child({.label = label, .url = url, .kind = kind}, {}, {100, 100}));
    }
    // Without this entry, checks that resolve a browser from a label or an id refuse with the
    // not-registered text. The bookmark test shows this after unregister_browser.
    auto registry = lock_browser_registry(m_app.state<BrowserManager>());
    (*registry)->entries.emplace(5, BrowserEntry::create(labels, kRemote));
  }

  // Runs the task commands started so far on a thread other than the main
  // one, as the runtime's workers do, and waits until each has answered.
  void run_tasks() {
    // The due tasks run on a separate thread, so is_main_thread reports false inside task bodies.
    // join returns only after run_due has run every task that is due.
    std::thread worker([this] { m_runtime->run_due(); });
    worker.join();
  }

  FakeApp m_app;
  // This member is declared after m_app, so the app, and the clock passed here, exist before the
  // runtime is built; reordering the members would hand it a clock not yet constructed.
  std::shared_ptr<ManualRuntime> m_runtime = std::make_shared<ManualRuntime>(m_app.clock());
  // Empty means the program's own table, as SetUp's hook chooses.
  std::vector<CommandRow> m_table;
};

TEST_F(Dispatcher, MatchesNamesExactlyAndLeavesOthersToTheFramework) {
  // These are a wrong case, a trailing space, a leading space, a prefix and the empty name. Each
  // is rejected with a not-found text that repeats the name exactly as sent.
  for (const char* name : {"Get_runtime_info", "get_runtime_info ", " get_runtime_info", "get_runtime", ""}) {
    auto reply = m_app.invoke("main", name);
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected) << name;
    EXPECT_EQ(reply->value(), "Command " + std::string(name) + " not found");
  }
  EXPECT_EQ(m_app.invoke("main", "get_runtime_info")->state(), FakeReply::State::Resolved);
}

TEST_F(Dispatcher, TheCommandTableNamesEachCommandOnce) {
  // find_command gives the first row with a given name. Requiring it to return each row itself
  // means no earlier row shares that row's name: for two open_browser rows, the second would get a
  // pointer to the first.
  const auto table = command_table();
  for (const CommandRow& row : table) {
    EXPECT_EQ(find_command(table, row.name), &row) << row.name;
  }
}

// Well-formed values for every argument key of the program's commands; keys a
// command does not take are ignored.
const nlohmann::json kEveryArgument = {
    {"id", "b-1-1"},      {"title", "t"},       {"categoryId", nullptr}, {"position", 0},
    {"engine", "bing"},   {"preference", "dark"}, {"keepRunning", true},  {"enabled", true},
    {"browserId", 5},     {"url", "https://a.test/"}, {"zoom", 1},        {"opacity", 1},
    {"alwaysOnTop", true}, {"hideMode", "none"}, {"source", "menu"},      {"active", true},
    {"expanded", true},   {"direction", "east"}, {"shortcut", "Ctrl+Alt+K"}};

// Each command's caller check, written out by hand from the command list the
// pages are built against, so the table in the program is checked, not read back.
enum class Check { LocalMain, Settings, AppPage, Toolbar, CallerBrowser, MainForBrowser, ContentWebView };

// This map serves twice: its keys must equal the program's command names, and its values choose
// the refusal text a remote page must get.
const std::map<std::string, Check> kCallerCheckOf = {
    {"open_browser", Check::LocalMain},
    {"new_browser", Check::AppPage},
    {"close_browser", Check::Toolbar},
    {"list_browser_windows", Check::LocalMain},
    {"focus_browser_window", Check::MainForBrowser},
    {"show_browser_window", Check::MainForBrowser},
    {"hide_browser_window", Check::MainForBrowser},
    {"close_browser_window", Check::MainForBrowser},
    {"show_all_browser_windows", Check::LocalMain},
    {"hide_all_browser_windows", Check::LocalMain},
    {"close_all_browser_windows", Check::LocalMain},
    {"reload_browser", Check::ContentWebView},
    {"navigate_browser", Check::ContentWebView},
    {"copy_browser_url", Check::ContentWebView},
    {"go_back_browser", Check::ContentWebView},
    {"go_forward_browser", Check::ContentWebView},
    {"current_browser_url", Check::ContentWebView},
    {"open_browser_external", Check::ContentWebView},
    {"open_external_url", Check::AppPage},
    {"clear_site_data", Check::Settings},
    {"get_browser_window_state", Check::CallerBrowser},
    {"set_browser_zoom", Check::CallerBrowser},
    {"set_browser_opacity", Check::CallerBrowser},
    {"set_browser_always_on_top", Check::CallerBrowser},
    {"set_browser_hide_mode", Check::CallerBrowser},
    {"set_browser_interaction_active", Check::CallerBrowser},
    {"set_browser_toolbar_expanded", Check::CallerBrowser},
    {"start_browser_drag", Check::CallerBrowser},
    {"start_browser_resize", Check::CallerBrowser},
    {"set_content_opacity", Check::AppPage},
    {"list_bookmarks", Check::LocalMain},
    {"add_current_bookmark", Check::Toolbar},
    {"rename_bookmark", Check::LocalMain},
    {"delete_bookmark", Check::LocalMain},
    {"move_bookmark", Check::LocalMain},
    {"list_bookmark_categories", Check::LocalMain},
    {"create_bookmark_category", Check::LocalMain},
    {"rename_bookmark_category", Check::LocalMain},
    {"delete_bookmark_category", Check::LocalMain},
    {"move_bookmark_category", Check::LocalMain},
    {"list_history", Check::LocalMain},
    {"clear_history", Check::Settings},
    {"get_app_settings", Check::AppPage},
    {"set_search_engine", Check::Settings},
    {"set_theme_preference", Check::Settings},
    {"set_keep_running_after_last_window", Check::Settings},
    {"get_autostart_enabled", Check::Settings},
    {"set_autostart_enabled", Check::Settings},
    {"show_settings_window", Check::LocalMain},
    {"set_global_shortcut", Check::Settings},
    {"get_runtime_info", Check::LocalMain},
    {"check_for_updates", Check::Settings},
    {"install_update", Check::Settings},
};

// Comparing sets catches both directions: a command the program has but the list lacks, and a
// listed command the program dropped.
TEST_F(Dispatcher, TheProgramHasExactlyTheListedCommands) {
  std::set<std::string> names;
  for (const CommandRow& row : command_table()) names.emplace(row.name);
  std::set<std::string> listed;
  for (const auto& [name, check] : kCallerCheckOf) listed.insert(name);
  EXPECT_EQ(names, listed);
}

// Every command is sent with kEveryArgument, so decoding passes and only the caller check can
// refuse. run_tasks is needed because Task commands answer from the worker.
TEST_F(Dispatcher, RefusesEveryCommandFromARemotePageWithItsChecksText) {
  for (const auto& [name, check] : kCallerCheckOf) {
    // The checks that look at the label first name what the caller is not;
    // the others find the page is not on the local origin.
    const char* expected = "调用来源不是应用本地界面";
    if (check == Check::LocalMain || check == Check::MainForBrowser) expected = "远程网页无权调用本地命令";
    if (check == Check::Settings) expected = "远程网页无权调用设置命令";
    auto reply = m_app.invoke("browser-content-5", name, kEveryArgument);
    run_tasks();
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected) << name;
    EXPECT_EQ(reply->value(), expected) << name;
    // A toolbar is no settings page either, nor the launcher.
    if (check == Check::Settings || check == Check::LocalMain) {
      // The toolbar is on the local page, so it gets past the origin check, yet it must still be
      // refused as neither the launcher nor the settings page.
      auto from_toolbar = m_app.invoke("browser-toolbar-5", name, kEveryArgument);
      run_tasks();
      EXPECT_EQ(from_toolbar->value(), check == Check::Settings ? "远程网页无权调用设置命令" : "远程网页无权调用本地命令")
          << name;
    }
  }
}

// Each of the three forms nests a single 1 under 200,000 levels: arrays, objects with key a, and
// objects with an empty key.
TEST_F(Dispatcher, RefusesDeeplyNestedArgumentsAndKeepsAnswering) {
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}, std::pair{"{\"\":", "}"}}) {
    std::string deep;
    for (int i = 0; i < 200'000; ++i) deep += open;
    deep += "1";
    for (int i = 0; i < 200'000; ++i) deep += close;
    // invoke_message sends raw message text rather than building it from json, and the deep value
    // sits under args.x. The final invoke checks that the dispatcher still resolves a normal
    // command afterwards.
    auto reply = m_app.invoke_message("main", R"({"cmd":"get_app_settings","args":{"x":)" + deep + "}}");
    EXPECT_EQ(reply->value(), kBadInvokeMessageText) << open;
  }
  EXPECT_EQ(m_app.invoke("main", "get_runtime_info")->state(), FakeReply::State::Resolved);
}

// Variants match case-sensitively, so Dark fails against system, light and dark. The answer is the
// decoding error even though a content page sent it, because arguments are decoded before the
// caller is checked.
TEST_F(Dispatcher, RefusesAnEnumerationTextInAnotherCaseNamingTheAllowedOnes) {
  auto reply = m_app.invoke("browser-content-5", "set_theme_preference", {{"preference", "Dark"}});
  EXPECT_EQ(reply->value(),
            "invalid args `preference` for command `set_theme_preference`: "
            "unknown variant `Dark`, expected one of `system`, `light`, `dark`");
}

TEST_F(Dispatcher, DecodesArgumentsBeforeTheCallerCheck) {
  int ran = 0;
  // The body counts its runs, so ran staying 0 shows that neither the decoding failure nor the
  // caller refusal reached it.
  m_table.push_back(command<CallerCheck::LocalMain>(
      "open_browser", Runs::Task, [&ran](CommandContext&, const std::string&) -> CommandReply {
        ++ran;
        return json::Value("opened");
      },
      text_arg("url")));
  // A content page sending a number: the decoding error, not the caller's.
  auto wrong_type = m_app.invoke("browser-content-5", "open_browser", {{"url", 5}});
  run_tasks();
  EXPECT_EQ(wrong_type->value(), "invalid args `url` for command `open_browser`: invalid type: integer `5`, expected a string");
  // Well-formed arguments from the same page: the caller check refuses it.
  auto remote = m_app.invoke("browser-content-5", "open_browser", {{"url", "https://a.test/"}});
  run_tasks();
  EXPECT_EQ(remote->value(), "远程网页无权调用本地命令");
  EXPECT_EQ(ran, 0);
}

TEST_F(Dispatcher, NamesTheMissingKeyAndStopsAtTheFirstBadArgument) {
  // The row takes a u32, a text-or-null and a number, in this order.
  m_table.push_back(command<CallerCheck::CallerBrowser>(
      "move_thing", Runs::MainThread,
      [](CommandContext&, std::uint32_t, const std::optional<std::string>&, double) -> CommandReply { return json::Value(); },
      u32_arg("position"), text_or_null_arg("categoryId"), number_arg("zoom")));
  // Only zoom is reported missing. A missing categoryId is accepted as none.
  auto missing = m_app.invoke("browser-toolbar-5", "move_thing", {{"position", 1}});
  EXPECT_EQ(missing->value(),
            "invalid args `zoom` for command `move_thing`: command move_thing missing required key zoom");
  // Here position is -1, not a u32, and categoryId is 3, not text. Only position is named, so
  // decoding stops at the first bad argument in row order.
  auto first_bad = m_app.invoke("browser-toolbar-5", "move_thing", {{"position", -1}, {"categoryId", 3}});
  EXPECT_EQ(first_bad->value().rfind("invalid args `position` for command `move_thing`: ", 0), 0u) << first_bad->value();
  // Null and a missing key are both none for a text-or-null argument.
  for (auto args : {nlohmann::json{{"position", 4294967295u}, {"zoom", 1}},
                    nlohmann::json{{"position", 0}, {"categoryId", nullptr}, {"zoom", 1.5}}}) {
    EXPECT_EQ(m_app.invoke("browser-toolbar-5", "move_thing", args)->state(), FakeReply::State::Resolved) << args;
  }
}

TEST_F(Dispatcher, HandsTheCheckedBrowserAndIdToTheBody) {
  std::optional<BrowserLabels> seen;
  m_table.push_back(command<CallerCheck::CallerBrowser>(
      "whoami", Runs::MainThread, [&seen](CommandContext& context) -> CommandReply {
        seen = context.browser;
        return json::Value(context.browser->browser_id);
      }));
  m_table.push_back(command<CallerCheck::MainForBrowser>(
      "focus", Runs::MainThread,
      [](CommandContext&, std::uint64_t id) -> CommandReply { return json::Value(id); }, u64_arg("browserId")));
  m_table.push_back(command<CallerCheck::ContentWebView>(
      "content", Runs::MainThread,
      [](CommandContext& context) -> CommandReply { return json::Value(context.content_webview->label()); }));

  // The resize border's label resolves to browser 5. The body answers the id as JSON text, hence
  // "5".
  EXPECT_EQ(m_app.invoke("browser-resize-south-5", "whoami")->value(), "5");
  EXPECT_EQ(seen, make_browser_labels(5));
  EXPECT_EQ(m_app.invoke("main", "focus", {{"browserId", 5}})->value(), "5");
  // Id 0 and the unknown id 7 get the same not-registered answer.
  EXPECT_EQ(m_app.invoke("main", "focus", {{"browserId", 0}})->value(), "浏览窗口已关闭或未注册");
  EXPECT_EQ(m_app.invoke("main", "focus", {{"browserId", 7}})->value(), "浏览窗口已关闭或未注册");
  // The label comes back JSON-quoted, since the body returns it as a JSON string.
  EXPECT_EQ(m_app.invoke("browser-toolbar-5", "content")->value(), "\"browser-content-5\"");
  // Once the content view is closed, the ContentWebView check refuses before the body runs.
  ASSERT_TRUE(m_app.fake_webview("browser-content-5")->close());
  EXPECT_EQ(m_app.invoke("browser-toolbar-5", "content")->value(), "浏览内容 WebView 已不可用");
}

TEST_F(Dispatcher, RunsTaskCommandsOnAWorkerAndAnswersOnce) {
  std::atomic<bool> on_main{true};
  m_table.push_back(command<CallerCheck::Settings>(
      "slow", Runs::Task, [&](CommandContext& context) -> CommandReply {
        on_main = context.app.is_main_thread();
        // Returning an Error rejects the reply with the error's own text.
        return Error{"失败了"};
      }));
  m_table.push_back(command<CallerCheck::Settings>(
      "quick", Runs::MainThread, [&](CommandContext& context) -> CommandReply {
        on_main = context.app.is_main_thread();
        return json::Value::object();
      }));

  auto slow = m_app.invoke("settings", "slow");
  run_tasks();
  EXPECT_FALSE(on_main);
  EXPECT_EQ(slow->state(), FakeReply::State::Rejected);
  EXPECT_EQ(slow->value(), "失败了");

  // A MainThread command answers during invoke itself, so on_main is read without run_tasks and is
  // true.
  auto quick = m_app.invoke("settings", "quick");
  EXPECT_TRUE(on_main);
  EXPECT_EQ(quick->value(), "{}");

  // A task refused by its check answers once as well, from the worker.
  auto refused = m_app.invoke("browser-toolbar-5", "slow");
  run_tasks();
  EXPECT_EQ(refused->value(), "远程网页无权调用设置命令");
  // Every reply, whether rejected, resolved or refused by its check, is answered exactly once.
  for (const auto& reply : {slow, quick, refused}) EXPECT_EQ(reply->answers(), 1);
}

TEST_F(Dispatcher, TaskChecksJudgeThePageThatSentTheMessage) {
  // The real task rows: a page posts, then its view goes back to the local
  // page before the worker checks the caller.
  const std::string launcher = "wispane://localhost/index.html";
  const std::string settings = "wispane://localhost/index.html?view=settings";
  struct Case {
    const char* label;
    const char* command;
    nlohmann::json args;
    const char* text;
  };
  for (const Case& c : {Case{"main", "open_browser", {{"url", "https://a.test/"}}, "调用来源不是应用本地界面"},
                        Case{"main", "new_browser", {{"url", "https://a.test/"}}, "调用来源不是应用本地界面"},
                        Case{"settings", "clear_site_data", nlohmann::json::object(), "调用来源不是应用本地界面"},
                        Case{"settings", "check_for_updates", nlohmann::json::object(), "调用来源不是应用本地界面"},
                        Case{"settings", "install_update", nlohmann::json::object(), "调用来源不是应用本地界面"}}) {
    // The view shows a remote URL when the message is sent and is put back on the local page
    // before the worker checks the caller. The refusal shows that the check judges the URL
    // captured at send time.
    auto view = m_app.fake_webview(c.label);
    view->set_current_url("https://evil.test/");
    auto reply = m_app.invoke(c.label, c.command, c.args);
    view->set_current_url(std::string(c.label) == "main" ? launcher : settings);
    run_tasks();
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected) << c.command;
    EXPECT_EQ(reply->value(), c.text) << c.command;
  }
  // And the other way round: sent from the local page, judged as such even
  // if the view has gone elsewhere by the time the task runs.
  m_table.push_back(command<CallerCheck::LocalMain>(
      "open_browser", Runs::Task, [](CommandContext&, const std::string&) -> CommandReply { return json::Value(1); },
      text_arg("url")));
  // The reverse case: the message is sent from the local page and the view moves to a remote URL
  // before the task runs, yet the body still runs and answers 1.
  auto view = m_app.fake_webview("main");
  view->set_current_url(launcher);
  auto reply = m_app.invoke("main", "open_browser", {{"url", "https://a.test/"}});
  view->set_current_url("https://evil.test/");
  run_tasks();
  EXPECT_EQ(reply->value(), "1");
}

TEST_F(Dispatcher, BookmarksThePageTheCallingToolbarsBrowserShows) {
  TempFolder folder;
  // add_current_bookmark needs the app-data store. Its file lives in the temp folder, so nothing
  // outside the test is written.
  m_app.manage<AppDataStore>(std::make_shared<AppDataStore>(folder.path() / "app-data.json", AppDataSnapshot{}));
  {
    auto registry = lock_browser_registry(m_app.state<BrowserManager>());
    (*registry)->entries.at(5).title = "Example";
  }
  auto added = m_app.invoke("browser-toolbar-5", "add_current_bookmark");
  run_tasks();  // the body runs in the app-data write queue, on a worker
  ASSERT_EQ(added->state(), FakeReply::State::Resolved) << added->value();
  auto bookmark = nlohmann::json::parse(added->value());
  // The url comes from the registry entry of the calling toolbar's browser, kRemote, and the title
  // is the one set on that entry just above.
  EXPECT_EQ(bookmark["url"], kRemote);
  EXPECT_EQ(bookmark["title"], "Example");
  // Once browser 5 is unregistered, its toolbar is refused as not registered.
  unregister_browser(m_app.state<BrowserManager>(), 5);
  EXPECT_EQ(m_app.invoke("browser-toolbar-5", "add_current_bookmark")->value(), "浏览窗口已关闭或未注册");
}

TEST_F(Dispatcher, AnswersTheRuntimeInfoToTheLauncherOnly) {
  const std::string arch = machine_architecture();
  ASSERT_FALSE(arch.empty());
  // The recorded failure text shows up as shortcutError, and shortcutReady is false.
  set_shortcut_status(m_app.state<ShortcutStatus>(), "Ctrl+Shift+K", std::string("Ctrl+Shift+K 注册失败：该组合键已被其他程序占用"));
  auto info = m_app.invoke("main", "get_runtime_info");
  // The answer is compared as exact JSON text, so key order matters. appVersion is empty here, and
  // architecture is the uname machine name.
  EXPECT_EQ(info->value(),
            R"({"appVersion":"","platform":"linux","architecture":")" + arch + R"(","webviewHostReady":true,)"
            R"("shortcutReady":false,"shortcut":"Ctrl+Shift+K","shortcutError":"Ctrl+Shift+K 注册失败：该组合键已被其他程序占用"})");
  // With the status poisoned, the answer falls back to Ctrl+Alt+B with a null error instead of
  // failing.
  m_app.state<ShortcutStatus>().status.poison_for_testing();
  EXPECT_EQ(m_app.invoke("main", "get_runtime_info")->value(),
            R"({"appVersion":"","platform":"linux","architecture":")" + arch + R"(","webviewHostReady":true,)"
            R"("shortcutReady":false,"shortcut":"Ctrl+Alt+B","shortcutError":null})");
  // The settings page is refused, since only the launcher passes the LocalMain check.
  EXPECT_EQ(m_app.invoke("settings", "get_runtime_info")->value(), "远程网页无权调用本地命令");
}

}  // namespace
}  // namespace wispane
