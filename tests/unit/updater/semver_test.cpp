#include "platform/updater/semver.h"

#include <gtest/gtest.h>

namespace wispane {
namespace {

TEST(SemVer, ParsesEveryPart) {
  auto v = parse_semver("1.20.300-rc.1.x-y+build.7-z");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 300u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(v->build, "build.7-z");
}

TEST(SemVer, RefusesMalformedVersions) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3+", "1.2.3-01",
                           "1.2.3-a..b", "1.2.3-a_b", "1.2.3+a..b", " 1.2.3", "1.2.3 ", "v1.2.3", "a.b.c", "-1.2.3",
                           "1.2.-3", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
  EXPECT_TRUE(parse_semver("1.2.3+001"));  // leading zeros are fine in build metadata
  EXPECT_TRUE(parse_semver("18446744073709551615.0.0"));
}

TEST(SemVer, OrdersByPrecedence) {
  // Each version ranks strictly below the next one.
  const char* ascending[] = {"0.1.6",       "0.1.7-alpha",   "0.1.7-alpha.1", "0.1.7-alpha.beta", "0.1.7-beta",
                             "0.1.7-beta.2", "0.1.7-beta.11", "0.1.7-rc.1",    "0.1.7",            "0.1.10",
                             "0.2.0",       "1.0.0",         "10.0.0"};
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = parse_semver(ascending[i]);
    auto higher = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_TRUE(compare_semver(*lower, *higher) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_semver(*higher, *lower) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(SemVer, IgnoresBuildMetadataAndComparesLongNumbersNumerically) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"0.1.7+build.1", "0.1.7+build.2", 0},
      {"0.1.7", "0.1.7+anything", 0},
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000", -1},
      {"1.0.0-9", "1.0.0-10", -1},
      {"1.0.0-1", "1.0.0-a", -1},
      {"1.0.0-B", "1.0.0-a", -1},
  };
  for (const Case& c : cases) {
    auto order = compare_semver(*parse_semver(c.a), *parse_semver(c.b));
    int got = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(got, c.expected) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace wispane
