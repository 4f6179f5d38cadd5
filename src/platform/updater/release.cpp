/*
 * Turns the JSON that an update endpoint answers into a ReleaseDescription for one platform key.
 * The text is parsed without exceptions, and a leading "v" is dropped from the version before it
 * is checked as a semantic version. The package url and signature come from the entry under
 * "platforms" whose name matches the key. Each missing or mistyped field stops the parse with its
 * own message.
 */
#include "platform/updater/release.h"

#include <nlohmann/json.hpp>

namespace wispane {
namespace {

using nlohmann::json;

// A missing or null key gives an empty optional; any other value that is not a string is an error,
// not skipped.
Result<std::optional<std::string>> optional_text(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return Error{std::string("更新描述的 ") + key + " 不是文本"};
  return std::optional<std::string>(it->get<std::string>());
}

// Unlike optional_text, a null value counts as present here and fails as not text.
Result<std::string> required_text(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return Error{std::string("更新描述缺少 ") + key};
  if (!it->is_string()) return Error{std::string("更新描述的 ") + key + " 不是文本"};
  return it->get<std::string>();
}

}  // namespace

// The key is chosen at compile time from the target architecture; an unlisted architecture stops
// the build.
std::string_view release_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "unknown architecture: name its release platform key"
#endif
}

Result<ReleaseDescription> parse_release_description(std::string_view text, std::string_view platform_key) {
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return Error{"更新描述不是有效的 JSON 对象"};

  ReleaseDescription release;
  std::string version = TRY(required_text(root, "version"));
  // Release feeds often write tags such as "v1.2.0".
  if (version.starts_with('v')) version.erase(0, 1);
  release.semver = TRY(parse_semver(version));
  release.version = std::move(version);
  release.notes = TRY(optional_text(root, "notes"));
  release.pub_date = TRY(optional_text(root, "pub_date"));

  auto platforms = root.find("platforms");
  if (platforms == root.end() || !platforms->is_object()) return Error{"更新描述缺少 platforms"};
  // The platform key has to match the member name exactly; a member that is not an object counts
  // as absent.
  auto entry = platforms->find(std::string(platform_key));
  if (entry == platforms->end() || !entry->is_object())
    return Error{"更新描述中没有 " + std::string(platform_key) + " 的安装包"};
  release.url = TRY(required_text(*entry, "url"));
  release.signature = TRY(required_text(*entry, "signature"));
  return release;
}

}  // namespace wispane
