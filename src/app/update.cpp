/*
 * Turns the build's update endpoint and key into a checked configuration, builds an updater from
 * the app's updater facility, and runs the settings window's check and install commands. Each
 * command runs the same chain: load_update_config, then build_updater, then check_offered, with
 * every failure returned through TRY as a prefixed error text. The check fills an
 * UpdateCheckResult that update_check_result_json turns into the page's reply. The install repeats
 * the chain, then downloads, installs and asks the app to restart. Nothing is kept between calls.
 */
#include "app/update.h"

#include <utility>
#include <vector>

#include "app/update_settings.h"
#include "base/text.h"
#include "platform/app.h"

namespace wispane {

namespace {

constexpr std::string_view kNotConfiguredCheckText = "当前开发版本尚未配置正式更新源";
constexpr std::string_view kNotConfiguredInstallText = "当前版本尚未配置正式更新源";
constexpr std::string_view kUpToDateText = "当前已是最新版本";
constexpr std::string_view kOfferedText = "发现新版本；下载前会再次向你确认";

// Asks the configured endpoint; none when nothing newer is offered.
Result<std::optional<OfferedUpdate>> check_offered(Updater& updater) {
  // The updater's answer is either an error text, which gets a prefix here, or an optional offer
  // that is passed on unchanged.
  auto offered = updater.check();
  if (!offered) return Error{"检查更新失败：" + offered.error()};
  return std::move(offered).value();
}

}  // namespace

UpdateSource compiled_update_source() { return {build::kUpdateEndpoint, build::kUpdatePubkey}; }

std::string compiled_update_setting(std::string_view setting) { return trim_unicode(setting); }

Result<std::optional<UpdateConfig>> load_update_config(const UpdateSource& settings) {
  const std::string endpoint = compiled_update_setting(settings.endpoint);
  std::string pubkey = compiled_update_setting(settings.pubkey);
  // Both settings empty after trimming, for example "  " and "", means updates are not configured,
  // which is not an error. An endpoint with a blank key falls to the incomplete-configuration
  // error on the next line.
  if (endpoint.empty() && pubkey.empty()) return std::optional<UpdateConfig>();
  if (endpoint.empty() || pubkey.empty()) return Error{"更新配置不完整：必须同时提供更新地址和签名公钥"};
  std::optional<Url> url = Url::parse(endpoint);
  if (!url) return Error{"更新地址格式无效"};
  // The parser writes schemes in lower case, so "HTTPS://" passes too.
  if (url->scheme() != "https") return Error{"正式更新地址必须使用 HTTPS"};
  return std::optional<UpdateConfig>(UpdateConfig{std::move(*url), std::move(pubkey)});
}

Result<std::unique_ptr<Updater>> build_updater(UpdaterFacility& facility, const UpdateConfig& config) {
  std::unique_ptr<UpdaterBuilder> builder = facility.builder();
  if (Status set = builder->set_endpoints({config.endpoint.href()}); !set) {
    return Error{"更新地址配置失败：" + set.error()};
  }
  builder->set_pubkey(config.pubkey);
  auto updater = builder->build();
  if (!updater) return Error{"更新检查初始化失败：" + updater.error()};
  return std::move(updater).value();
}

// Absent version or notes become JSON null rather than missing keys, so the page always receives
// all six fields.
json::Value update_check_result_json(const UpdateCheckResult& result) {
  auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? json::Value(*text) : json::Value(nullptr);
  };
  json::Value reply = json::Value::object();
  reply["configured"] = result.configured;
  reply["available"] = result.available;
  reply["currentVersion"] = result.current_version;
  reply["version"] = text_or_null(result.version);
  reply["notes"] = text_or_null(result.notes);
  reply["message"] = result.message;
  return reply;
}

Result<UpdateCheckResult> check_for_updates(App& app, const UpdateSource& settings) {
  UpdateCheckResult result;
  // The version is filled in before the configuration is read, so the not-configured reply still
  // carries it.
  result.current_version = app.config().version;
  const std::optional<UpdateConfig> config = TRY(load_update_config(settings));
  if (!config) {
    result.message = std::string(kNotConfiguredCheckText);
    return result;
  }
  // This is set only once the configuration is valid. Any later failure returns an error rather
  // than a result, so the page never gets configured=true with a half-filled reply.
  result.configured = true;
  std::unique_ptr<Updater> updater = TRY(build_updater(app.state<UpdaterFacility>(), *config));
  const std::optional<OfferedUpdate> offered = TRY(check_offered(*updater));
  if (!offered) {
    result.message = std::string(kUpToDateText);
    return result;
  }
  result.available = true;
  result.version = offered->version;
  result.notes = offered->notes;
  result.message = std::string(kOfferedText);
  return result;
}

Status install_update(App& app, const UpdateSource& settings) {
  const std::optional<UpdateConfig> config = TRY(load_update_config(settings));
  // Unlike the check, which answers a message, the install treats a missing configuration as an
  // error.
  if (!config) return Error{std::string(kNotConfiguredInstallText)};
  // The offer of an earlier check is not remembered: ask again.
  std::unique_ptr<Updater> updater = TRY(build_updater(app.state<UpdaterFacility>(), *config));
  const std::optional<OfferedUpdate> offered = TRY(check_offered(*updater));
  // Nothing newer on the second check is reported as an error that carries the up-to-date text.
  if (!offered) return Error{std::string(kUpToDateText)};
  if (Status installed = updater->download_and_install(*offered); !installed) {
    return Error{"签名更新下载或安装失败：" + installed.error()};
  }
  // The restart's own status is the answer, so a failed restart still reaches the caller.
  return app.restart();
}

Result<json::Value> check_for_updates_command(App& app) {
  return update_check_result_json(TRY(check_for_updates(app, compiled_update_source())));
}

Result<json::Value> install_update_command(App& app) {
  // NOTE: the page still gets its one answer (null) once the restart has been
  // asked for; the bridge answers every request exactly once.
  TRY(install_update(app, compiled_update_source()));
  return json::Value(nullptr);
}

}  // namespace wispane
