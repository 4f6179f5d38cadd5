/*
 * Tests the helpers behind the app's local origin, a custom scheme served on localhost. They
 * resolve relative page addresses onto that origin and recognise its URLs. They also map request
 * paths to asset keys and content types, and build each HTML answer's content-security-policy from
 * the app config.
 */
#include <gtest/gtest.h>

#include "platform/app_config.h"
#include "platform/local_origin.h"

namespace wispane {
namespace {

TEST(LocalOrigin, RelativeAddressesResolveAgainstTheLocalOrigin) {
  EXPECT_EQ(resolve_page_url("index.html?view=settings"), "wispane://localhost/index.html?view=settings");
  EXPECT_EQ(resolve_page_url("/index.html"), "wispane://localhost/index.html");
  EXPECT_EQ(resolve_page_url("https://example.com/a:b"), "https://example.com/a:b");
  // A colon after the query mark, or after a leading digit, does not make a scheme.
  EXPECT_FALSE(has_url_scheme("index.html?x=a:b"));
  EXPECT_FALSE(has_url_scheme("1http://x"));
}

TEST(LocalOrigin, OnlyTheCustomSchemeOnLocalhostIsLocal) {
  // The scheme is matched in any letter case, and a port or fragment does not change the answer.
  for (const char* local : {"wispane://localhost/index.html?view=toolbar&browserId=1", "wispane://localhost/",
                            "WISPANE://localhost/profile-probe.html", "wispane://localhost:8/x#y"})
    EXPECT_TRUE(is_local_origin_url(local)) << local;
  // The host has to be exactly localhost under the custom scheme with "//"; another scheme, host
  // or form is not local.
  for (const char* other : {"http://localhost/index.html", "wispane://localhost.evil.test/", "wispane://127.0.0.1/",
                            "wispane:localhost/index.html", "about:blank", "data:text/html,x", "", "index.html",
                            "file:///home/u/x.html"})
    EXPECT_FALSE(is_local_origin_url(other)) << other;
}

TEST(LocalOrigin, AssetKeysDropQueryAndFragment) {
  EXPECT_EQ(asset_key_for_path("/index.html?view=settings"), "/index.html");
  // The root path maps to the index page.
  EXPECT_EQ(asset_key_for_path("/"), "/index.html");
  EXPECT_EQ(asset_key_for_path("/assets/index-1.js#x"), "/assets/index-1.js");
  EXPECT_EQ(content_type_for_key("/index.html"), "text/html");
  EXPECT_EQ(content_type_for_key("/assets/index-1.js"), "text/javascript");
  EXPECT_EQ(content_type_for_key("/assets/index-1.css"), "text/css");
  // Only the last path part's dot counts, so the dot in a.b gives no extension and the type falls
  // back to octet-stream.
  EXPECT_EQ(content_type_for_key("/a.b/noext"), "application/octet-stream");
}

TEST(ContentSecurityPolicy, HtmlAnswersGetScriptSrcWithTheirHashes) {
  AppConfig config;
  config.content_security_policy = "default-src 'self'";
  config.script_hashes_all_pages = {"'sha256-AAA='"};
  config.script_hashes_by_page = {{"/profile-probe.html", {"'sha256-BBB='"}}};
  // A script-src with 'self' is added after the configured policy, holding the hashes every page
  // gets.
  EXPECT_EQ(html_content_security_policy(config, "/index.html"), "default-src 'self'; script-src 'self' 'sha256-AAA='");
  EXPECT_EQ(html_content_security_policy(config, "/profile-probe.html"),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
}

}  // namespace
}  // namespace wispane
