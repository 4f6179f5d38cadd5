/*
 * Tests update configuration and the two update commands. `load_update_config` trims the endpoint
 * and key of an `UpdateSource`, checks them, and returns either an error or an optional config
 * that is empty when both are blank. `check_for_updates` and `install_update` hand that config to
 * the fake updater facility. Through the fake's `script` a test supplies an offer or a failure for
 * each stage, and its `log` records what was asked. Check results are rendered by
 * `update_check_result_json`, and a successful install sets `kRestartExitCode` as the app's exit
 * code.
 */
#include "app/update.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/dispatcher.h"
#include "base/runtime/manual_runtime.h"
#include "support/fake_platform.h"
#include "support/fake_updater.h"

namespace wispane {
namespace {

// A valid HTTPS endpoint and key, used as the default settings in the fixture's helpers.
constexpr UpdateSource kConfigured{"https://updates.example.com/wispane/latest.json", "RWQkey"};

// Blanks are trimmed first, so whitespace-only settings count as empty. Both empty is a success
// with no config, not an error.
TEST(UpdateConfig, BothSettingsEmptyMeansNotConfigured) {
  for (const UpdateSource& settings : {UpdateSource{"", ""}, UpdateSource{" \t", "\n "}}) {
    auto config = load_update_config(settings);
    ASSERT_TRUE(config) << config.error();
    EXPECT_FALSE(config->has_value());
  }
}

// Only one of the two settings set counts as incomplete, whichever is missing. Text that does not
// parse as a URL is refused, and so is any scheme other than HTTPS, including http and ftp.
TEST(UpdateConfig, InvalidSettingsAreRefusedWithTheirTexts) {
  struct Case {
    UpdateSource settings;
    const char* error;
  };
  const Case cases[] = {
      {{"https://updates.example.com/", ""}, "更新配置不完整：必须同时提供更新地址和签名公钥"},
      {{"  ", "RWQkey"}, "更新配置不完整：必须同时提供更新地址和签名公钥"},
      {{"not a url", "RWQkey"}, "更新地址格式无效"},
      {{"http://updates.example.com/", "RWQkey"}, "正式更新地址必须使用 HTTPS"},
      {{"ftp://updates.example.com/", "RWQkey"}, "正式更新地址必须使用 HTTPS"},
  };
  for (const Case& c : cases) {
    auto config = load_update_config(c.settings);
    ASSERT_FALSE(config) << c.settings.endpoint;
    EXPECT_EQ(config.error(), c.error) << c.settings.endpoint;
  }
}

// The scheme is matched without regard to case. The stored href has the scheme and host lowercased
// and the path kept, and the key loses its surrounding spaces and newlines.
TEST(UpdateConfig, AnUpperCaseSchemeIsAcceptedAndSurroundingBlanksGo) {
  auto config = load_update_config({" HTTPS://Updates.Example.com/latest.json ", "\n RWQkey \n"});
  ASSERT_TRUE(config) << config.error();
  ASSERT_TRUE(config->has_value());
  EXPECT_EQ((*config)->endpoint.href(), "https://updates.example.com/latest.json");
  EXPECT_EQ((*config)->pubkey, "RWQkey");
}

// The update source compiled into this build yields no config.
TEST(UpdateConfig, ThisBuildHasNoUpdateSource) {
  auto config = load_update_config(compiled_update_source());
  ASSERT_TRUE(config) << config.error();
  EXPECT_FALSE(config->has_value());
}

class UpdateCommands : public ::testing::Test {
 protected:
  // Version 0.1.7 is the "currentVersion" that appears in every check result below.
  UpdateCommands() : m_app(config()) {
    m_updater = std::make_shared<FakeUpdaterFacility>();
    m_app.manage<UpdaterFacility>(m_updater);
  }
  static AppConfig config() {
    AppConfig config;
    config.version = "0.1.7";
    return config;
  }
  // Returns the result JSON, or "error: " plus the error text, so one string comparison covers
  // both outcomes.
  std::string check(const UpdateSource& settings = kConfigured) {
    auto result = check_for_updates(m_app, settings);
    return result ? update_check_result_json(*result).dump() : "error: " + result.error();
  }
  std::string install(const UpdateSource& settings = kConfigured) {
    Status installed = install_update(m_app, settings);
    return installed ? "installed" : "error: " + installed.error();
  }
  static OfferedUpdate offer(std::optional<std::string> notes) {
    return OfferedUpdate{.version = "0.2.0", .notes = std::move(notes), .url = "https://updates.example.com/p",
                         .signature = "sig"};
  }

  fake::FakeApp m_app;
  std::shared_ptr<FakeUpdaterFacility> m_updater;
};

// Without a source, the check still succeeds and reports "configured": false with a message, while
// install fails with its own text. The updater is never consulted.
TEST_F(UpdateCommands, NotConfigured) {
  EXPECT_EQ(check({"", ""}),
            R"({"configured":false,"available":false,"currentVersion":"0.1.7","version":null,"notes":null,)"
            R"("message":"当前开发版本尚未配置正式更新源"})");
  EXPECT_EQ(install({"", ""}), "error: 当前版本尚未配置正式更新源");
  EXPECT_EQ(m_updater->log.checks, 0);
}

// The updater receives the normalised endpoint as a one-element list and the trimmed key. With
// nothing offered, the check reports "available": false.
TEST_F(UpdateCommands, TheUpdaterGetsExactlyTheConfiguredEndpointAndKey) {
  EXPECT_EQ(check({"HTTPS://updates.example.com/a", " RWQkey "}),
            R"({"configured":true,"available":false,"currentVersion":"0.1.7","version":null,"notes":null,)"
            R"("message":"当前已是最新版本"})");
  ASSERT_EQ(m_updater->log.endpoint_lists.size(), 1u);
  EXPECT_EQ(m_updater->log.endpoint_lists[0], (std::vector<std::string>{"https://updates.example.com/a"}));
  EXPECT_EQ(m_updater->log.pubkeys, (std::vector<std::string>{"RWQkey"}));
  EXPECT_EQ(m_updater->log.checks, 1);
}

// The notes are passed through when present and become JSON null when absent; the message is the
// same in both cases.
TEST_F(UpdateCommands, AnOfferIsReportedWithItsNotesOrNull) {
  m_updater->script.offered = offer("修复若干问题");
  EXPECT_EQ(check(), R"({"configured":true,"available":true,"currentVersion":"0.1.7","version":"0.2.0",)"
                     R"("notes":"修复若干问题","message":"发现新版本；下载前会再次向你确认"})");
  m_updater->script.offered = offer(std::nullopt);
  EXPECT_EQ(check(), R"({"configured":true,"available":true,"currentVersion":"0.1.7","version":"0.2.0",)"
                     R"("notes":null,"message":"发现新版本；下载前会再次向你确认"})");
}

// Each facility stage (endpoints, build, check) wraps its error with its own prefix, and check and
// install wrap them identically. The script is reset before each case so only one stage fails.
TEST_F(UpdateCommands, FailuresOfTheFacilityAreWrappedTheSameWayByBothCommands) {
  struct Case {
    void (*script)(FakeUpdaterScript&);
    const char* error;
  };
  const Case cases[] = {
      {[](FakeUpdaterScript& s) { s.endpoints_error = "地址被拒绝"; }, "更新地址配置失败：地址被拒绝"},
      {[](FakeUpdaterScript& s) { s.build_error = "公钥无效"; }, "更新检查初始化失败：公钥无效"},
      {[](FakeUpdaterScript& s) { s.check_error = "连接超时"; }, "检查更新失败：连接超时"},
  };
  for (const Case& c : cases) {
    m_updater->script = {};
    c.script(m_updater->script);
    EXPECT_EQ(check(), std::string("error: ") + c.error);
    EXPECT_EQ(install(), std::string("error: ") + c.error);
  }
  // The HTTPS refusal comes from the settings, before the facility is involved. Nothing is
  // installed and no exit code is set.
  EXPECT_EQ(check({"http://updates.example.com/", "k"}), "error: 正式更新地址必须使用 HTTPS");
  EXPECT_EQ(install({"http://updates.example.com/", "k"}), "error: 正式更新地址必须使用 HTTPS");
  EXPECT_TRUE(m_updater->log.installs.empty());
  EXPECT_FALSE(m_app.exit_code());
}

// Install with no offer fails with the same text a check gives for no new version.
TEST_F(UpdateCommands, InstallWithNothingOfferedFails) {
  EXPECT_EQ(install(), "error: 当前已是最新版本");
  EXPECT_TRUE(m_updater->log.installs.empty());
}

// An install error is wrapped with the download-or-install prefix, and the app's exit code stays
// unset, so the program keeps running.
TEST_F(UpdateCommands, AFailedInstallLeavesTheProgramRunning) {
  m_updater->script.offered = offer(std::nullopt);
  m_updater->script.install_error = "签名不匹配";
  EXPECT_EQ(install(), "error: 签名更新下载或安装失败：签名不匹配");
  EXPECT_FALSE(m_app.exit_code());
}

TEST_F(UpdateCommands, AnInstalledUpdateRestartsTheProgram) {
  m_updater->script.offered = offer("n");
  EXPECT_EQ(install(), "installed");
  ASSERT_EQ(m_updater->log.installs.size(), 1u);
  EXPECT_EQ(m_updater->log.installs[0].version, "0.2.0");
  // Checked again rather than taking an earlier offer.
  EXPECT_EQ(m_updater->log.checks, 1);
  EXPECT_EQ(m_app.exit_code(), kRestartExitCode);
}

// The commands run as tasks and only the settings pages may call them.
TEST_F(UpdateCommands, TheCommandsRunAsTasksForTheSettingsPages) {
  // With `ManualRuntime`, both invocations stay pending until `run_due`, which reports that it ran
  // two tasks.
  auto runtime = std::make_shared<ManualRuntime>(m_app.clock());
  m_app.manage<Runtime>(runtime);
  m_app.hooks().invoke_handler = invoke_handler;
  ASSERT_TRUE(m_app.create_window({.label = "settings", .page_url = "index.html?view=settings"}));
  auto checked = m_app.invoke("settings", "check_for_updates");
  auto installed = m_app.invoke("settings", "install_update");
  EXPECT_EQ(checked->state(), fake::FakeReply::State::Pending);
  EXPECT_EQ(runtime->run_due(), 2u);
  EXPECT_EQ(nlohmann::json::parse(checked->value())["message"], "当前开发版本尚未配置正式更新源");
  EXPECT_EQ(installed->value(), "当前版本尚未配置正式更新源");
  // A remote content page calling a settings command gets a refusal once its task runs.
  ASSERT_TRUE(m_app.create_window({.label = "browser-content-1", .page_url = "https://example.com/"}));
  auto remote = m_app.invoke("browser-content-1", "install_update");
  runtime->run_due();
  EXPECT_EQ(remote->value(), "远程网页无权调用设置命令");
}

}  // namespace
}  // namespace wispane
