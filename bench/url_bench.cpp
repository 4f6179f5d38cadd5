// Parse speed of the URL parser on the kinds of address the program stores.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "base/url/url.h"

namespace {

const std::vector<std::string> kAddresses = {
    "https://www.example.com/",
    "https://example.com/search?q=url+parser&source=hp#results",
    "HTTP://User:Pass@Example.COM:8080/a/./b/../c?x=1",
    "https://\xE4\xBE\x8B\xE5\xAD\x90.\xE6\xB5\x8B\xE8\xAF\x95/\xE8\xB7\xAF\xE5\xBE\x84",
    "http://192.168.0.1:8080/status",
    "https://[2001:db8::1]/",
    "mailto:someone@example.com",
};

void BM_ParseAbsolute(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& address : kAddresses) {
      std::optional<wispane::Url> url = wispane::Url::parse(address);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAddresses.size()));
}
BENCHMARK(BM_ParseAbsolute);

void BM_ParseRelative(benchmark::State& state) {
  const wispane::Url base = *wispane::Url::parse("https://example.com/a/b/c?q#f");
  for (auto _ : state) {
    std::optional<wispane::Url> url = wispane::Url::parse("../d/e?x#y", &base);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParseRelative);

void BM_FaviconAddress(benchmark::State& state) {
  const wispane::Url page = *wispane::Url::parse("https://example.com/a/b?q=1#f");
  for (auto _ : state) {
    wispane::Url icon = page;
    icon.set_pathname("/favicon.ico");
    icon.clear_query();
    icon.clear_fragment();
    benchmark::DoNotOptimize(icon);
  }
}
BENCHMARK(BM_FaviconAddress);

}  // namespace
