// The real updater facility: release descriptions and packages over HTTPS
// (libcurl), minisign signatures (OpenSSL), atomic replacement of the program.

#include "platform/updater/updater.h"

#include <utility>

#include "platform/updater/https_client.h"
#include "platform/updater/minisign.h"
#include "platform/updater/program_file.h"
#include "platform/updater/release.h"
#include "platform/updater/semver.h"

namespace wispane {
namespace {

// This is the message for an unexpected HTTP status, shared by the check and the download.
std::string http_status_text(long status) { return "更新服务器返回 HTTP " + std::to_string(status); }

// Holds the settings, the parsed current version and the public key, all fixed when build()
// creates it; check and download_and_install use no other state.
class HttpsUpdater final : public Updater {
 public:
  HttpsUpdater(UpdaterSettings settings, SemVer current, MinisignPublicKey key)
      : m_settings(std::move(settings)), m_current(std::move(current)), m_key(key) {}

  Result<std::optional<OfferedUpdate>> check() override {
    // The first endpoint that gives a usable answer decides; the others are
    // fall-backs for one that cannot be reached or answers nonsense.
    std::string last_error;
    // An answer of "no update" also counts as usable and ends the loop; only errors move on to the
    // next endpoint, and the error returned is the last one. build() refuses an empty list, so at
    // least one endpoint is tried.
    for (const std::string& endpoint : m_settings.endpoints) {
      auto answer = check_endpoint(endpoint);
      if (answer) return answer;
      last_error = std::move(answer).error();
    }
    return Error{last_error};
  }

  Status download_and_install(const OfferedUpdate& update) override {
    // Everything that can fail before the replacement runs first, so that a
    // failure leaves the installed program as it was.
    MinisignSignature signature = TRY(parse_minisign_signature(update.signature));
    if (!is_https_url(update.url)) return Error{"安装包地址必须使用 HTTPS"};
    std::filesystem::path target;
    if (m_settings.install_target) {
      target = *m_settings.install_target;
    } else {
      target = TRY(running_program_path());
    }

    HttpsLimits limits{m_settings.max_package_bytes, m_settings.connect_timeout, m_settings.download_timeout};
    // The package has its own size limit and total time-out from the settings, separate from those
    // that check_endpoint uses for release descriptions.
    HttpsResponse response = TRY(https_get(update.url, limits, "application/octet-stream"));
    // Only 200 is accepted; redirects have already been followed by https_get.
    if (response.status != 200) return Error{http_status_text(response.status)};
    // The whole body is verified in memory before the program file is touched, so a bad signature
    // returns before replace_program_file runs.
    TRY(verify_minisign(m_key, signature, response.body));
    return replace_program_file(target, response.body);
  }

 private:
  // 204 means there is no update. A release is offered only if it ranks strictly above the current
  // version, so an equal or older one also gives an empty optional.
  Result<std::optional<OfferedUpdate>> check_endpoint(const std::string& endpoint) {
    HttpsLimits limits{m_settings.max_release_bytes, m_settings.connect_timeout, m_settings.check_timeout};
    HttpsResponse response = TRY(https_get(endpoint, limits, "application/json"));
    if (response.status == 204) return std::optional<OfferedUpdate>{};
    if (response.status != 200) return Error{http_status_text(response.status)};
    ReleaseDescription release = TRY(parse_release_description(response.body, release_platform_key()));
    if (compare_semver(release.semver, m_current) <= 0) return std::optional<OfferedUpdate>{};
    return std::optional<OfferedUpdate>(OfferedUpdate{
        std::move(release.version),
        std::move(release.notes),
        std::move(release.pub_date),
        std::move(release.url),
        std::move(release.signature),
    });
  }

  UpdaterSettings m_settings;
  SemVer m_current;
  MinisignPublicKey m_key;
};

class HttpsUpdaterBuilder final : public UpdaterBuilder {
 public:
  explicit HttpsUpdaterBuilder(UpdaterSettings settings) : m_settings(std::move(settings)) {}

  // Every endpoint is checked before any is stored, so a list with one bad address leaves the
  // earlier endpoints in place.
  Status set_endpoints(std::vector<std::string> endpoints) override {
    for (const std::string& endpoint : endpoints) {
      if (!is_https_url(endpoint)) return Error{"更新地址必须是 HTTPS 网址：" + endpoint};
    }
    m_settings.endpoints = std::move(endpoints);
    return ok();
  }

  void set_pubkey(std::string pubkey) override { m_settings.pubkey = std::move(pubkey); }

  // The key and the current version are parsed once here, so a malformed key or version fails at
  // build time rather than on each check.
  Result<std::unique_ptr<Updater>> build() override {
    if (m_settings.endpoints.empty()) return Error{"未配置更新地址"};
    if (m_settings.pubkey.empty()) return Error{"未配置签名公钥"};
    MinisignPublicKey key = TRY(parse_minisign_public_key(m_settings.pubkey));
    SemVer current = TRY(parse_semver(m_settings.current_version));
    return std::unique_ptr<Updater>(std::make_unique<HttpsUpdater>(m_settings, std::move(current), key));
  }

 private:
  UpdaterSettings m_settings;
};

class HttpsUpdaterFacility final : public UpdaterFacility {
 public:
  explicit HttpsUpdaterFacility(UpdaterSettings settings) : m_settings(std::move(settings)) {}
  // Each builder gets its own copy of the settings, so changes made through one builder do not
  // reach another.
  std::unique_ptr<UpdaterBuilder> builder() override { return std::make_unique<HttpsUpdaterBuilder>(m_settings); }

 private:
  UpdaterSettings m_settings;
};

}  // namespace

std::unique_ptr<UpdaterFacility> make_updater_facility(UpdaterSettings settings) {
  return std::make_unique<HttpsUpdaterFacility>(std::move(settings));
}

}  // namespace wispane
