// Parses arbitrary bytes as a URL, without a base and against a few bases of
// different kinds, and checks that every serialisation reads back as itself
// (idempotence), and that the accessors stay within it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/url/url.h"

namespace {

void check(const std::optional<wispane::Url>& url, std::string_view input) {
  if (!url) return;
  const std::optional<wispane::Url> again = wispane::Url::parse(url->href());
  if (!again || again->href() != url->href()) {
    std::fprintf(stderr, "not idempotent: input [%.*s] href [%s] reparsed [%s]\n", static_cast<int>(input.size()),
                 input.data(), url->href().c_str(), again ? again->href().c_str() : "(failure)");
    std::abort();
  }
  // The components are views into href; reading them must be safe and agree.
  const std::string rebuilt = std::string(url->scheme()) + ":";
  if (!url->href().starts_with(rebuilt)) std::abort();
  (void)url->username(), (void)url->password(), (void)url->host(), (void)url->hostname();
  (void)url->port(), (void)url->pathname(), (void)url->search(), (void)url->hash();

  // The icon-address operations keep the result a parseable fixed point too.
  wispane::Url copy = *url;
  copy.set_pathname("/favicon.ico");
  copy.clear_query();
  copy.clear_fragment();
  const std::optional<wispane::Url> icon = wispane::Url::parse(copy.href());
  if (!icon || icon->href() != copy.href()) {
    std::fprintf(stderr, "icon address not idempotent: href [%s] icon [%s]\n", url->href().c_str(),
                 copy.href().c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const wispane::Url* const bases[] = {
      new wispane::Url(*wispane::Url::parse("http://user:pass@example.org:81/a/b/c?q#f")),
      new wispane::Url(*wispane::Url::parse("file:///C:/dir/file")),
      new wispane::Url(*wispane::Url::parse("sc://host/a/b")),
      new wispane::Url(*wispane::Url::parse("sc:/a/b")),
      new wispane::Url(*wispane::Url::parse("about:blank")),
  };
  check(wispane::Url::parse(input), input);
  // The first byte picks the base, so that every base sees every input shape.
  if (size > 0) {
    const wispane::Url* base = bases[data[0] % (sizeof bases / sizeof bases[0])];
    const std::string_view rest = input.substr(1);
    check(wispane::Url::parse(rest, base), rest);
  }
  return 0;
}
