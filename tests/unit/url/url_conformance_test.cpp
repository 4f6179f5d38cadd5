// The web-platform-tests URL vectors (tests/data/url, WPT licence in LICENSE
// there), run case by case: every href and component, or the failure.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/url/url.h"

namespace wispane {
namespace {

using nlohmann::json;

// Some inputs hold lone UTF-16 surrogates, which a JavaScript string can carry
// and the URL API turns into U+FFFD before parsing; JSON readers reject them, so
// their escapes become U+FFFD here.
std::string replace_lone_surrogates(const std::string& text) {
  const auto code_unit = [&](size_t at) -> long {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    return std::strtol(text.substr(at + 2, 4).c_str(), nullptr, 16);
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    const long unit = code_unit(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long next = code_unit(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 2);  // any escape, so an escaped backslash is not read twice
      ++i;
    }
  }
  return out;
}

json load(const std::string& name) {
  std::ifstream file(std::string(WISPANE_TEST_DATA) + "/url/" + name);
  EXPECT_TRUE(file) << name;
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replace_lone_surrogates(text.str()));
}

// Escapes non-printable and non-ASCII bytes so that messages stay readable.
std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void compare(std::ostringstream& out, const char* name, std::string_view actual, const json& expected) {
  if (!expected.is_string()) return;
  if (actual != expected.get_ref<const std::string&>()) {
    out << " " << name << "=\"" << shown(actual) << "\" (want \"" << shown(expected.get<std::string>()) << "\")";
  }
}

// Empty when the case passes, else what differs.
std::string run_case(const json& c) {
  const std::string input = c["input"];
  std::optional<Url> base;
  if (c.contains("base") && c["base"].is_string()) {
    base = Url::parse(c["base"].get<std::string>());
    if (!base) return "base does not parse";
  }
  const std::optional<Url> url = Url::parse(input, base ? &*base : nullptr);
  if (c.value("failure", false)) return url ? "parsed as \"" + shown(url->href()) + "\", want failure" : "";
  if (!url) return "failed, want \"" + shown(c["href"].get<std::string>()) + "\"";
  std::ostringstream out;
  compare(out, "href", url->href(), c["href"]);
  compare(out, "protocol", std::string(url->scheme()) + ":", c["protocol"]);
  compare(out, "username", url->username(), c["username"]);
  compare(out, "password", url->password(), c["password"]);
  compare(out, "host", url->host(), c["host"]);
  compare(out, "hostname", url->hostname(), c["hostname"]);
  compare(out, "port", url->port(), c["port"]);
  compare(out, "pathname", url->pathname(), c["pathname"]);
  compare(out, "search", url->search(), c["search"]);
  compare(out, "hash", url->hash(), c["hash"]);
  // Reading the serialisation again must give the same URL.
  const std::optional<Url> again = Url::parse(url->href());
  if (!again || again->href() != url->href()) out << " href does not parse back to itself";
  return out.str();
}

// A host test: "https://<input>/x" has the host <output>, or fails.
std::string run_host_case(const json& c) {
  const std::string input = c["input"];
  const std::optional<Url> url = Url::parse("https://" + input + "/x");
  if (c["output"].is_null()) return url ? "parsed with host \"" + shown(url->hostname()) + "\", want failure" : "";
  const std::string output = c["output"];
  if (!url) return "failed, want \"" + shown(output) + "\"";
  std::ostringstream out;
  compare(out, "host", url->host(), output);
  compare(out, "hostname", url->hostname(), output);
  compare(out, "pathname", url->pathname(), "/x");
  compare(out, "href", url->href(), "https://" + output + "/x");
  return out.str();
}

struct Outcome {
  int passed = 0;
  std::vector<std::string> unexpected;  // failures not in the exception list
  std::vector<std::string> stale;       // listed exceptions that now pass
};

template <typename Run>
Outcome run_file(const std::string& name, Run run, const std::map<std::string, std::string>& exceptions) {
  Outcome outcome;
  for (const json& c : load(name)) {
    if (!c.is_object()) continue;
    const std::string input = c["input"];
    if (name.starts_with("IdnaTestV2") || name == "toascii.json") {
      if (input.empty()) continue;
    }
    std::string key = input;
    if (c.contains("base") && c["base"].is_string()) key += " against " + c["base"].get<std::string>();
    const std::string problem = run(c);
    const bool excepted = exceptions.count(key) > 0;
    if (problem.empty()) {
      ++outcome.passed;
      if (excepted) outcome.stale.push_back(shown(key));
    } else if (!excepted) {
      outcome.unexpected.push_back("\"" + shown(key) + "\": " + problem);
    }
  }
  return outcome;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

void expect_clean(const std::string& name, const Outcome& outcome) {
  EXPECT_TRUE(outcome.unexpected.empty()) << name << ": " << outcome.unexpected.size() << " cases fail:\n"
                                          << joined(outcome.unexpected);
  EXPECT_TRUE(outcome.stale.empty()) << name << ": listed as impossible but passing:\n" << joined(outcome.stale);
  std::cout << "[ url      ] " << name << ": " << outcome.passed << " cases pass\n";
}

TEST(UrlConformance, ParserVectorsGiveEveryComponentOrFailure) {
  const std::map<std::string, std::string> none;
  expect_clean("urltestdata.json", run_file("urltestdata.json", run_case, none));
  expect_clean("urltestdata-newer-additions.json", run_file("urltestdata-newer-additions.json", run_case, none));
  expect_clean("urltestdata-javascript-only.json", run_file("urltestdata-javascript-only.json", run_case, none));
}

// Domain to ASCII goes through Debian 12's libidn2 2.3.3, whose UTS #46 tables
// predate these vectors (UTS #46 15.1 changed these code points' status; the
// changes whose targets libidn2 knows are applied before it, see idna.cpp).
const std::map<std::string, std::string> kToAsciiExceptions = {
    {"\U0002F868.com", "libidn2 rejects U+2F868, which UTS #46 now maps to U+36FC"},
};

TEST(UrlConformance, DomainToAsciiVectors) {
  expect_clean("toascii.json", run_file("toascii.json", run_host_case, kToAsciiExceptions));
}

TEST(UrlConformance, IdnaTestV2Vectors) {
  // The cases libidn2 makes impossible, each with its reason, are kept beside
  // the vectors.
  const json listed = load("idna-libidn2-exceptions.json");
  std::map<std::string, std::string> exceptions;
  for (const auto& [input, reason] : listed["cases"].items()) exceptions[input] = reason;
  expect_clean("IdnaTestV2.json", run_file("IdnaTestV2.json", run_host_case, exceptions));
  const std::map<std::string, std::string> none;
  expect_clean("IdnaTestV2-removed.json", run_file("IdnaTestV2-removed.json", run_host_case, none));
}

}  // namespace
}  // namespace wispane
