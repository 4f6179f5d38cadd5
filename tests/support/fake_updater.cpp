/*
 * Serves the updater interfaces from a test's FakeUpdaterScript: builder() hands out a builder
 * bound to the facility, and a successful build yields an updater bound to the same facility. Each
 * call reads its answer from script when it runs and records itself in log, so a test may change
 * the script between calls. Builders and updaters keep only a reference, so the facility must
 * outlive them.
 */
#include "fake_updater.h"

#include <utility>

namespace wispane {
namespace {

class FakeUpdater final : public Updater {
 public:
  explicit FakeUpdater(FakeUpdaterFacility& facility) : m_facility(facility) {}

  Result<std::optional<OfferedUpdate>> check() override {
    // Counted before the error check, so failed checks are counted too.
    ++m_facility.log.checks;
    if (m_facility.script.check_error) return Error{*m_facility.script.check_error};
    return m_facility.script.offered;
  }

  Status download_and_install(const OfferedUpdate& update) override {
    // Recorded before the error check, so installs lists failed installs as well.
    m_facility.log.installs.push_back(update);
    if (m_facility.script.install_error) return Error{*m_facility.script.install_error};
    return ok();
  }

 private:
  FakeUpdaterFacility& m_facility;
};

class FakeUpdaterBuilder final : public UpdaterBuilder {
 public:
  explicit FakeUpdaterBuilder(FakeUpdaterFacility& facility) : m_facility(facility) {}

  Status set_endpoints(std::vector<std::string> endpoints) override {
    m_facility.log.endpoint_lists.push_back(std::move(endpoints));
    if (m_facility.script.endpoints_error) return Error{*m_facility.script.endpoints_error};
    return ok();
  }

  void set_pubkey(std::string pubkey) override { m_facility.log.pubkeys.push_back(std::move(pubkey)); }

  Result<std::unique_ptr<Updater>> build() override {
    // The error is checked before counting, so builds counts only successful builds, and a failed
    // build creates no updater.
    if (m_facility.script.build_error) return Error{*m_facility.script.build_error};
    ++m_facility.log.builds;
    return std::unique_ptr<Updater>(std::make_unique<FakeUpdater>(m_facility));
  }

 private:
  FakeUpdaterFacility& m_facility;
};

}  // namespace

std::unique_ptr<UpdaterBuilder> FakeUpdaterFacility::builder() { return std::make_unique<FakeUpdaterBuilder>(*this); }

}  // namespace wispane
