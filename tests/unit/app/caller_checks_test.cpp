/*
 * Runs every caller check against a fake caller page given by a label and a URL, and compares the
 * refusal text, with the empty text for admission. The fixture registers browsers 5, 6 and 8,
 * where 8 carries the labels made for id 9; the table test unregisters 6 first, so the rows cover
 * a live browser, a just-closed one and a mismatched registration. run_check maps each Check value
 * to one check function and flattens its result to text. The second test poisons the registry to
 * show which checks reach it.
 */
#include "app/caller_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "browser/caller_labels.h"

namespace wispane {
namespace {

constexpr const char* kLocal = "wispane://localhost/index.html";
// Rows using this URL show that a port, a query and a fragment do not stop a local caller from
// being admitted.
constexpr const char* kLocalToolbar = "wispane://localhost:8080/index.html?view=toolbar&browserId=5#top";
constexpr const char* kRemote = "https://example.com/";
constexpr const char* kUnreadable = "";  // the fake answers the framework's text for this one
constexpr const char* kUnreadableText = "web view is gone";

class FakeCaller : public CallerPage {
 public:
  FakeCaller(std::string label, std::string url) : m_label(std::move(label)), m_url(std::move(url)) {}
  const std::string& label() const override { return m_label; }
  Result<std::string> current_url() const override {
    // An empty URL stands for an unreadable one: current_url fails with kUnreadableText, and the
    // row for "main" with kUnreadable expects the Main check to pass that text on unchanged.
    if (m_url.empty()) return Error{kUnreadableText};
    return m_url;
  }

 private:
  std::string m_label;
  std::string m_url;
};

// MainForBrowser5 and MainForBrowser0 are the same check, asked about registered browser 5 and
// about id 0, which is never registered.
enum class Check { Local, Main, Settings, AppPage, Toolbar, CallerBrowser, MainForBrowser5, MainForBrowser0 };

// Runs one check; "" stands for an admitted caller.
std::string run_check(Check check, const CallerPage& caller, BrowserManager& manager) {
  // An admitted Status becomes the empty text, so a row's expected text alone tells admission from
  // refusal.
  auto text = [](const Status& s) { return s ? std::string() : s.error(); };
  switch (check) {
    case Check::Local: return text(require_local_app_page(caller));
    case Check::Main: return text(require_local_main_origin(caller));
    case Check::Settings: return text(require_settings_origin(caller));
    case Check::AppPage: return text(require_app_page_origin(caller, manager));
    // The two checks that resolve a browser answer its labels.
    case Check::Toolbar:
    case Check::CallerBrowser: {
      // Both checks answer the caller's browser labels; the caller counts as admitted only when
      // those labels name browser 5, so any other id becomes "wrong browser".
      auto labels = check == Check::Toolbar ? require_toolbar_origin(caller, manager)
                                            : resolve_caller_browser(caller, manager);
      if (!labels) return labels.error();
      return labels->browser_id == 5 ? std::string() : "wrong browser";
    }
    case Check::MainForBrowser5: return text(require_main_origin_for_browser(caller, manager, 5));
    case Check::MainForBrowser0: return text(require_main_origin_for_browser(caller, manager, 0));
  }
  // Reached only for a value outside the enumerators, since the switch returns for each of them.
  return "unknown check";
}

struct Row {
  const char* label;
  const char* url;
  Check check;
  const char* expected;  // "" = admitted
};

// kOk is the empty text, which run_check gives for an admitted caller; the other constants are the
// refusal texts as the checks return them.
const char* const kOk = "";
const char* const kNotLocal = "调用来源不是应用本地界面";
const char* const kNotMain = "远程网页无权调用本地命令";
const char* const kNotSettings = "远程网页无权调用设置命令";
const char* const kNotToolbar = "命令只能由浏览器工具栏调用";
const char* const kNotBorder = "命令只能由窗口缩放边框调用";
const char* const kNotRegistered = "浏览窗口已关闭或未注册";

const Row kRows[] = {
    // The launcher and the settings window.
    {"main", kLocal, Check::Local, kOk},
    {"main", kLocal, Check::Main, kOk},
    {"main", kLocal, Check::Settings, kOk},
    {"main", kLocal, Check::AppPage, kOk},
    {"main", kLocal, Check::Toolbar, kNotToolbar},
    {"main", kLocal, Check::CallerBrowser, kNotBorder},
    {"main", kLocal, Check::MainForBrowser5, kOk},
    {"main", kLocal, Check::MainForBrowser0, kNotRegistered},
    {"main", kUnreadable, Check::Main, kUnreadableText},
    {"settings", kLocal, Check::Main, kNotMain},
    {"settings", kLocal, Check::Settings, kOk},
    {"settings", kLocal, Check::AppPage, kOk},
    {"settings", kLocal, Check::CallerBrowser, kNotBorder},
    {"settings", kLocal, Check::MainForBrowser5, kNotMain},
    // The launcher's label on a remote page: the label checks pass, the origin does not.
    {"main", kRemote, Check::Main, kNotLocal},
    {"main", kRemote, Check::Settings, kNotLocal},
    {"main", kRemote, Check::MainForBrowser5, kNotLocal},
    // A content web view: checks that look at the label first name the label.
    {"browser-content-5", kRemote, Check::Local, kNotLocal},
    {"browser-content-5", kRemote, Check::Main, kNotMain},
    {"browser-content-5", kRemote, Check::Settings, kNotSettings},
    {"browser-content-5", kRemote, Check::AppPage, kNotLocal},
    {"browser-content-5", kRemote, Check::Toolbar, kNotLocal},
    {"browser-content-5", kRemote, Check::CallerBrowser, kNotLocal},
    {"browser-content-5", kRemote, Check::MainForBrowser5, kNotMain},
    {"browser-content-5", kLocal, Check::AppPage, kNotBorder},
    // The toolbar of live browser 5, also under a port and with a query.
    {"browser-toolbar-5", kLocalToolbar, Check::Local, kOk},
    {"browser-toolbar-5", kLocalToolbar, Check::Main, kNotMain},
    {"browser-toolbar-5", kLocalToolbar, Check::Settings, kNotSettings},
    {"browser-toolbar-5", kLocalToolbar, Check::AppPage, kOk},
    {"browser-toolbar-5", kLocalToolbar, Check::Toolbar, kOk},
    {"browser-toolbar-5", kLocalToolbar, Check::CallerBrowser, kOk},
    {"browser-toolbar-5", kRemote, Check::Toolbar, kNotLocal},
    // A toolbar whose browser was just unregistered: the toolbar check names the
    // registry, the app-page check reports the border resolver's text.
    {"browser-toolbar-6", kLocal, Check::Toolbar, kNotRegistered},
    {"browser-toolbar-6", kLocal, Check::AppPage, kNotBorder},
    {"browser-toolbar-6", kLocal, Check::CallerBrowser, kNotBorder},
    // Malformed toolbar labels, and the largest id (well-formed, not registered).
    {"browser-toolbar-005", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-007", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-+7", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-0", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-5 ", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-9007199254740992", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-18446744073709551616", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-toolbar-9007199254740991", kLocal, Check::Toolbar, kNotRegistered},
    {"", kLocal, Check::Toolbar, kNotToolbar},
    {"", kLocal, Check::Settings, kNotSettings},
    // A toolbar registered under other labels.
    {"browser-toolbar-8", kLocal, Check::Toolbar, "工具栏与浏览窗口注册信息不匹配"},
    // Resize borders.
    {"browser-resize-south-5", kLocal, Check::CallerBrowser, kOk},
    {"browser-resize-west-5", kLocal, Check::CallerBrowser, kOk},
    {"browser-resize-east-5", kLocalToolbar, Check::AppPage, kOk},
    {"browser-resize-east-5", kLocal, Check::Toolbar, kNotToolbar},
    {"browser-resize-north-5", kLocal, Check::CallerBrowser, kNotBorder},
    {"browser-resize-south-05", kLocal, Check::CallerBrowser, kNotBorder},
    {"browser-resize-south-", kLocal, Check::CallerBrowser, kNotBorder},
    {"browser-resize-south5", kLocal, Check::CallerBrowser, kNotBorder},
    {"browser-resize-south-6", kLocal, Check::CallerBrowser, kNotRegistered},
    {"browser-resize-south-8", kLocal, Check::CallerBrowser, "缩放边框与浏览窗口注册信息不匹配"},
    {"browser-resize-south-5", kRemote, Check::CallerBrowser, kNotLocal},
    // Only the custom scheme with the host "localhost" is local.
    {"main", "WISPANE://localhost/index.html", Check::Local, kOk},
    {"main", "wispane://localhost", Check::Local, kOk},
    {"main", "wispane://localhost.evil.test/", Check::Local, kNotLocal},
    {"main", "wispane://LOCALHOST/index.html", Check::Local, kNotLocal},
    {"main", "wispane://other/index.html", Check::Local, kNotLocal},
    {"main", "http://localhost/index.html", Check::Local, kNotLocal},
    {"main", "https://wispane.localhost/index.html", Check::Local, kNotLocal},
    {"main", "about:blank", Check::Local, kNotLocal},
    {"main", "file:///index.html", Check::Local, kNotLocal},
};

class CallerChecks : public ::testing::Test {
 protected:
  CallerChecks() {
    auto registry = lock_browser_registry(m_manager);
    // Every entry carries the remote URL. Entry 8 is built from the labels of id 9, so rows for
    // "browser-toolbar-8" and "browser-resize-south-8" find an entry whose labels disagree and get
    // the mismatch texts.
    registry.value()->entries.emplace(5, BrowserEntry::create(make_browser_labels(5), kRemote));
    registry.value()->entries.emplace(6, BrowserEntry::create(make_browser_labels(6), kRemote));
    // Browser 8 registered under the labels of another id.
    registry.value()->entries.emplace(8, BrowserEntry::create(make_browser_labels(9), kRemote));
  }
  // Each test gets its own manager, so unregistering and poisoning never carry over to another
  // test.
  BrowserManager m_manager;
};

TEST_F(CallerChecks, AdmitOrRefuseEachCallerWithItsText) {
  // Done here rather than in the fixture, so the rows for browser 6 show a well-formed label with
  // no live entry: kNotRegistered from the toolbar and border checks.
  unregister_browser(m_manager, 6);
  for (const Row& row : kRows) {
    // EXPECT_EQ does not stop the loop, so one run reports every failing row with its label, URL
    // and check number.
    FakeCaller caller(row.label, row.url);
    EXPECT_EQ(run_check(row.check, caller, m_manager), row.expected)
        << "label \"" << row.label << "\" url \"" << row.url << "\" check " << static_cast<int>(row.check);
  }
}

TEST_F(CallerChecks, NameTheUnusableRegistryOnlyWhereTheyReachIt) {
  // From here on, any check that locks the registry answers the unusable-registry text instead of
  // its usual result.
  m_manager.poison_registry_for_testing();
  const char* const unusable = "浏览窗口注册表不可用";
  // The label is well formed and the page local, so the toolbar check reaches the registry and
  // reports it unusable instead of a label text.
  EXPECT_EQ(run_check(Check::Toolbar, FakeCaller("browser-toolbar-5", kLocal), m_manager), unusable);
  EXPECT_EQ(run_check(Check::CallerBrowser, FakeCaller("browser-resize-west-5", kLocal), m_manager), unusable);
  // The launcher passes the origin checks and then needs the registry to look up browser 5, so
  // this check reports it unusable too.
  EXPECT_EQ(run_check(Check::MainForBrowser5, FakeCaller("main", kLocal), m_manager), unusable);
  // Malformed labels and the launcher never reach the lock.
  EXPECT_EQ(run_check(Check::Toolbar, FakeCaller("browser-toolbar-07", kLocal), m_manager), kNotToolbar);
  EXPECT_EQ(run_check(Check::AppPage, FakeCaller("main", kLocal), m_manager), kOk);
}

}  // namespace
}  // namespace wispane
