/*
 * Parses semantic version strings into SemVer and orders them. parse_semver peels the text from
 * the right: first build metadata after the first "+", then pre-release identifiers after the
 * first "-" in what remains, then exactly three dot-separated numbers. compare_semver compares the
 * three numbers and then the pre-release lists through compare_identifier; build metadata is
 * stored but never read here.
 */
#include "platform/updater/semver.h"

#include <algorithm>
#include <limits>

namespace wispane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// Leading zeros are refused, though "0" alone is allowed. The check before each step keeps value *
// 10 + digit within 64 bits: 18446744073709551615 parses, while 18446744073709551616 fails on its
// last digit.
Result<std::uint64_t> parse_number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return Error{"数字部分无效"};
  std::uint64_t value = 0;
  for (char c : s) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return Error{"数字过大"};
    value = value * 10 + digit;
  }
  return value;
}

// The result always holds at least one part, empty parts included: "1..2" gives "1", "", "2", and
// "" gives one empty part, which later checks refuse.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Checks the identifiers of a pre-release or build part.
bool valid_identifiers(const std::vector<std::string_view>& ids, bool numeric_without_leading_zero) {
  for (std::string_view id : ids) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) return false;
    // Only pre-release identifiers forbid leading zeros in numeric ones; a build identifier such
    // as "001" passes.
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_num = all_digits(a);
  bool b_num = all_digits(b);
  if (a_num && b_num) {
    // Equal-length digit strings without leading zeros compare like numbers,
    // and this also works beyond 64 bits.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below an alphanumeric one, and two alphanumerics compare byte by
  // byte in ASCII order, so "B" < "a".
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  const std::string invalid = "版本号无效：" + std::string(text);
  std::string_view rest = text;
  SemVer version;

  // The build part is split off first because its identifiers may contain "-": "1.0.0+x-y" has no
  // pre-release.
  size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    if (!valid_identifiers(split(build, '.'), false)) return Error{invalid};
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // The first "-" starts the pre-release, and any later ones stay inside its identifiers:
  // "1.0.0-rc-1" has the single identifier "rc-1".
  size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    auto ids = split(rest.substr(dash + 1), '.');
    if (!valid_identifiers(ids, true)) return Error{invalid};
    for (std::string_view id : ids) version.pre_release.emplace_back(id);
    rest = rest.substr(0, dash);
  }
  auto core = split(rest, '.');
  if (core.size() != 3) return Error{invalid};
  auto major = parse_number(core[0]);
  auto minor = parse_number(core[1]);
  auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) return Error{invalid};
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A version with a pre-release ranks below the same version without one: 1.0.0-rc.1 < 1.0.0.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  // When all shared identifiers are equal, the longer list ranks higher: 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace wispane
