#include "app/runtime_info.h"

#include "app/shortcut_status.h"

namespace wispane {

namespace {

// The operating system and processor the program was built for.
// NOTE: this build runs on Linux, so the platform reads "linux".
constexpr const char* kPlatform = "linux";
#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64";
#else
constexpr const char* kArchitecture = "unknown";
#endif

}  // namespace

CommandReply get_runtime_info_command(CommandContext& context) {
  auto& status = context.app.state<ShortcutStatus>();
  json::Value info = json::Value::object();
  info["appVersion"] = context.app.config().version;
  info["platform"] = kPlatform;
  info["architecture"] = kArchitecture;
  info["webviewHostReady"] = true;
  // Three reads, each taking the status lock on its own.
  info["shortcutReady"] = is_shortcut_ready(status);
  info["shortcut"] = current_shortcut(status);
  const auto error = current_shortcut_error(status);
  info["shortcutError"] = error ? json::Value(*error) : json::Value(nullptr);
  return info;
}

}  // namespace wispane
