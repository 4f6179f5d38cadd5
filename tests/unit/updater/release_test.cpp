#include "platform/updater/release.h"

#include <gtest/gtest.h>

#include "platform/updater/updater.h"

namespace wispane {
namespace {

constexpr const char* k_entry = R"("platforms":{"linux-x86_64":{"url":"https://u.test/p","signature":"sig"}})";

std::string release_json(const std::string& fields) { return "{" + fields + "," + k_entry + "}"; }

TEST(ReleaseDescription, ReadsTheFieldsOfThisPlatform) {
  auto release = parse_release_description(
      release_json(R"("version":"v1.2.0","notes":"修复","pub_date":"2026-12-01T00:00:00Z")"), "linux-x86_64");
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->version, "1.2.0");
  EXPECT_EQ(release->notes, "修复");
  EXPECT_EQ(release->pub_date, "2026-12-01T00:00:00Z");
  EXPECT_EQ(release->url, "https://u.test/p");
  EXPECT_EQ(release->signature, "sig");

  for (const char* fields : {R"("version":"1.2.0")", R"("version":"1.2.0","notes":null,"pub_date":null)"}) {
    auto bare = parse_release_description(release_json(fields), "linux-x86_64");
    ASSERT_TRUE(bare) << fields;
    EXPECT_FALSE(bare->notes);
    EXPECT_FALSE(bare->pub_date);
  }
}

TEST(ReleaseDescription, RefusesIncompleteOrMistypedDescriptions) {
  struct Case {
    std::string json;
    const char* error;
  } cases[] = {
      {"not json", "更新描述不是有效的 JSON 对象"},
      {"[1]", "更新描述不是有效的 JSON 对象"},
      {release_json(R"("notes":"x")"), "更新描述缺少 version"},
      {release_json(R"("version":120)"), "更新描述的 version 不是文本"},
      {release_json(R"("version":"1.2")"), "版本号无效：1.2"},
      {release_json(R"("version":"1.2.0","notes":5)"), "更新描述的 notes 不是文本"},
      {R"({"version":"1.2.0"})", "更新描述缺少 platforms"},
      {R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://u.test/p","signature":"s"}}})",
       "更新描述中没有 linux-x86_64 的安装包"},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})", "更新描述缺少 url"},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://u.test/p","signature":null}}})",
       "更新描述的 signature 不是文本"},
  };
  for (const Case& c : cases) {
    auto release = parse_release_description(c.json, "linux-x86_64");
    ASSERT_FALSE(release) << c.json;
    EXPECT_EQ(release.error(), c.error) << c.json;
  }
}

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
