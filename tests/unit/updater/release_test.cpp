#include "platform/updater/release.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace wispane
