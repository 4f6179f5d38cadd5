// The Url interface beyond the conformance vectors: the path replacement the
// icon address needs, the query, fragment and password removal, and input that is not
// valid UTF-8.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/url/url.h"

namespace wispane {
namespace {

Url parsed(std::string_view text) {
  std::optional<Url> url = Url::parse(text);
  EXPECT_TRUE(url) << text;
  return url.value_or(*Url::parse("invalid:"));
}

TEST(Url, ReplacingThePathAndDroppingQueryAndFragmentKeepsTheAuthority) {
  Url url = parsed("https://user:pw@Example.COM:8443/a/b?q=1#frag");
  url.set_pathname("/favicon.ico");
  url.clear_query();
  url.clear_fragment();
  EXPECT_EQ(url.href(), "https://user:pw@example.com:8443/favicon.ico");
  EXPECT_EQ(url.username(), "user");
  EXPECT_EQ(url.password(), "pw");
  EXPECT_EQ(url.host(), "example.com:8443");
  EXPECT_EQ(url.port(), "8443");
  EXPECT_EQ(url.pathname(), "/favicon.ico");
  EXPECT_FALSE(url.query());
  EXPECT_FALSE(url.fragment());
  EXPECT_EQ(Url::parse(url.href())->href(), url.href());
}

TEST(Url, PathnameIsParsedAsThePathnameSetterWould) {
  struct Case {
    const char* url;
    const char* path;
    const char* href;
  };
  const Case cases[] = {
      {"http://h", "x", "http://h/x"},
      {"http://h/old?q#f", "a?b#c", "http://h/a%3Fb%23c?q#f"},
      {"http://h/", "/a/./b/../c", "http://h/a/c"},
      {"http://h/", "\\a\\b", "http://h/a/b"},
      {"http://h/", "", "http://h/"},
      {"http://h/", "a b \t", "http://h/a%20b%20"},
      {"http://h/", "\xE4\xB8\xAD", "http://h/%E4%B8%AD"},
      {"foo://h/p", "", "foo://h"},
      {"foo:/p", "//x", "foo:/.//x"},
      {"foo:/.//p", "q", "foo:/q"},
      {"file:///C:/a", "d|/x", "file:///d:/x"},
      {"mailto:someone@example.com", "/x", "mailto:someone@example.com"},  // opaque paths stay
  };
  for (const Case& c : cases) {
    Url url = parsed(c.url);
    url.set_pathname(c.path);
    EXPECT_EQ(url.href(), c.href) << c.url << " with " << c.path;
  }
}

TEST(Url, ClearingTheQueryKeepsTheFragmentAndEmptyPartsStayDistinct) {
  Url url = parsed("http://h/p?q=1#f");
  url.clear_query();
  EXPECT_EQ(url.href(), "http://h/p#f");
  EXPECT_EQ(url.hash(), "#f");
  EXPECT_EQ(url.pathname(), "/p");

  const Url empty = parsed("http://h/?#");
  EXPECT_EQ(empty.search(), "");
  EXPECT_EQ(empty.hash(), "");
  EXPECT_EQ(empty.query(), std::optional<std::string_view>(""));
  EXPECT_EQ(empty.fragment(), std::optional<std::string_view>(""));
}

TEST(Url, ClearingThePasswordKeepsTheUserNameAndEveryOtherPart) {
  struct Case {
    const char* url;
    const char* href;
  };
  const Case cases[] = {
      {"http://user:secret@host/", "http://user@host/"},
      {"http://:secret@host/", "http://host/"},
      {"https://us%20er:p%40ss@Host.EXAMPLE:8443/a/b?q=1#frag", "https://us%20er@host.example:8443/a/b?q=1#frag"},
      {"http://user:@host/", "http://user@host/"},
      {"http://user@host/", "http://user@host/"},
      {"http://host:81/?#", "http://host:81/?#"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x"},
      {"mailto:a:b@example.com", "mailto:a:b@example.com"},
  };
  for (const Case& c : cases) {
    Url url = parsed(c.url);
    const std::string username(url.username());
    url.clear_password();
    EXPECT_EQ(url.href(), c.href) << c.url;
    EXPECT_EQ(url.password(), "") << c.url;
    EXPECT_EQ(url.username(), username) << c.url;
    // Every part is still where its offsets say: the result reads back the same.
    const Url again = parsed(url.href());
    EXPECT_EQ(url.hostname(), again.hostname()) << c.url;
    EXPECT_EQ(url.port(), again.port()) << c.url;
    EXPECT_EQ(url.pathname(), again.pathname()) << c.url;
    EXPECT_EQ(url.query(), again.query()) << c.url;
    EXPECT_EQ(url.fragment(), again.fragment()) << c.url;
    EXPECT_EQ(url.username(), again.username()) << c.url;
  }
}

TEST(Url, InvalidUtf8IsReadAsReplacementCharacters) {
  struct Case {
    std::string input;
    std::optional<std::string> href;
  };
  const Case cases[] = {
      {"http://h/\xFF\xC3", "http://h/%EF%BF%BD%EF%BF%BD"},
      {"http://h/?\xE2\x82#\x80", "http://h/?%EF%BF%BD#%EF%BF%BD"},
      {"foo:\xED\xA0\x80", "foo:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"http://\xFF/", std::nullopt},      // U+FFFD is not allowed in a domain
      {"http://a%FF/", std::nullopt},      // nor after percent-decoding
      {"foo://\xFF/", "foo://%EF%BF%BD/"},  // an opaque host keeps it, encoded
      {std::string("http://h/\0x", 11), "http://h/%00x"},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = Url::parse(c.input);
    ASSERT_EQ(url.has_value(), c.href.has_value()) << c.input;
    if (url) {
      EXPECT_EQ(url->href(), *c.href);
    }
  }
}

TEST(Url, StoredFormsAreLowerCasedWithDefaultPortsDroppedAndAPath) {
  struct Case {
    const char* input;
    const char* href;
    const char* scheme;
    bool has_host;
  };
  const Case cases[] = {
      {" \tHTTP://Example.COM ", "http://example.com/", "http", true},
      {"https://example.com:443/a", "https://example.com/a", "https", true},
      {"http://example.com:0080", "http://example.com/", "http", true},
      {"http://\xE4\xBE\x8B\xE5\xAD\x90.\xE6\xB5\x8B\xE8\xAF\x95/", "http://xn--fsqu00a.xn--0zwm56d/", "http", true},
      {"http://0x7f.1/", "http://127.0.0.1/", "http", true},
      {"http://[::FFFF:192.168.0.1]:8080/", "http://[::ffff:c0a8:1]:8080/", "http", true},
      {"mailto:a@b", "mailto:a@b", "mailto", false},
      {"file:///C|/x", "file:///C:/x", "file", true},
  };
  for (const Case& c : cases) {
    const Url url = parsed(c.input);
    EXPECT_EQ(url.href(), c.href) << c.input;
    EXPECT_EQ(url.scheme(), c.scheme) << c.input;
    EXPECT_EQ(url.has_host(), c.has_host) << c.input;
  }
  EXPECT_FALSE(Url::parse("example.com"));
  EXPECT_FALSE(Url::parse("http://exa mple.com/"));
  EXPECT_FALSE(Url::parse("http://example.com:65536/"));
}

}  // namespace
}  // namespace wispane
