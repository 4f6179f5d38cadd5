#include <gtest/gtest.h>

#include "platform/updater/updater.h"

namespace wispane {
namespace {

constexpr const char* k_key = "RWQJjdm4CEqd2scGw956ejgyjmIFWihOQoevmpQp2i7Apc3txdBoH1Y3";

TEST(UpdaterBuilder, TakesOnlyHttpsEndpoints) {
  auto facility = make_updater_facility(UpdaterSettings{.current_version = "0.1.7"});
  auto builder = facility->builder();
  for (const char* endpoint : {"http://u.test/latest.json", "ftp://u.test/x", "https://", "not a url", ""}) {
    Status refused = builder->set_endpoints({"https://u.test/a.json", endpoint});
    ASSERT_FALSE(refused) << endpoint;
    EXPECT_EQ(refused.error(), std::string("更新地址必须是 HTTPS 网址：") + endpoint);
  }
  EXPECT_TRUE(builder->set_endpoints({"HTTPS://u.test/latest.json", "https://127.0.0.1:8443/x?v=1"}));
}

TEST(UpdaterBuilder, NeedsAnEndpointAReadableKeyAndAVersion) {
  struct Case {
    std::vector<std::string> endpoints;
    std::string key;
    std::string version;
    const char* error;  // null: builds
  } cases[] = {
      {{}, k_key, "0.1.7", "未配置更新地址"},
      {{"https://u.test/x"}, "", "0.1.7", "未配置签名公钥"},
      {{"https://u.test/x"}, "RWQ", "0.1.7", "签名公钥格式无效"},
      {{"https://u.test/x"}, k_key, "0.1", "版本号无效：0.1"},
      {{"https://u.test/x"}, k_key, "0.1.7", nullptr},
  };
  for (const Case& c : cases) {
    // An unconfigured facility (empty endpoints and key) is what the program
    // starts from; the builder is where the configuration arrives.
    auto builder = make_updater_facility(UpdaterSettings{.current_version = c.version})->builder();
    ASSERT_TRUE(builder->set_endpoints(c.endpoints));
    builder->set_pubkey(c.key);
    auto updater = builder->build();
    if (c.error) {
      ASSERT_FALSE(updater) << c.error;
      EXPECT_EQ(updater.error(), c.error);
    } else {
      EXPECT_TRUE(updater) << updater.error();
    }
  }
}

}  // namespace
}  // namespace wispane
