#include "platform/gtk/autostart_xdg.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/files.h"
#include "base/text.h"

namespace wispane {
namespace {

Result<std::filesystem::path> user_config_dir() {
  // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::filesystem::path(home) / ".config";
  }
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir) / ".config";
  }
  return Error{"无法确定用户配置目录"};
}

Result<std::string> running_program_path() {
  std::vector<char> buffer(4096);
  while (true) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return Error{"无法确定程序路径：" + last_system_error_text()};
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      // After the program file was replaced in place (an update), the link
      // names the old file with " (deleted)" appended; the installed program is
      // the file now at the original path.
      constexpr std::string_view deleted = " (deleted)";
      if (path.ends_with(deleted)) {
        std::string original = path.substr(0, path.size() - deleted.size());
        if (::access(original.c_str(), X_OK) == 0) return original;
      }
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

Result<std::string> desktop_exec_for(const std::string& program_path) {
  if (!is_valid_utf8(program_path)) return Error{"程序路径不是有效的 UTF-8，无法写入开机启动项"};
  // Exec quoting: inside double quotes, '"', '`', '$' and '\\' take a backslash;
  // '%' starts a field code anywhere in Exec, so a literal one is doubled.
  std::string quoted = "\"";
  for (char c : program_path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

Result<std::string> autostart_entry_text(const std::string& name, const std::string& program_path) {
  const std::string exec = TRY(desktop_exec_for(program_path));
  // The key file writer applies the string escapes of the format on top of
  // the Exec quoting (so a literal backslash ends up written four times).
  GKeyFile* file = g_key_file_new();
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(file, group, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(file, group, G_KEY_FILE_DESKTOP_KEY_VERSION, "1.0");
  g_key_file_set_string(file, group, G_KEY_FILE_DESKTOP_KEY_NAME, name.c_str());
  g_key_file_set_string(file, group, G_KEY_FILE_DESKTOP_KEY_EXEC, exec.c_str());
  g_key_file_set_boolean(file, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  g_key_file_set_boolean(file, group, "X-GNOME-Autostart-enabled", TRUE);
  gsize size = 0;
  gchar* data = g_key_file_to_data(file, &size, nullptr);
  g_key_file_free(file);
  std::string text(data, size);
  g_free(data);
  return text;
}

Result<std::filesystem::path> XdgAutostart::entry_path() const {
  std::filesystem::path config = TRY(user_config_dir());
  return config / "autostart" / (m_options.identifier + ".desktop");
}

Result<bool> XdgAutostart::is_enabled() {
  std::filesystem::path path = TRY(entry_path());
  bool missing = false;
  auto content = read_file(path, &missing);
  if (!content) {
    if (missing) return false;
    return Error{"开机启动项读取失败：" + content.error()};
  }
  // Hidden=true is how a desktop's own settings switch an entry off without
  // deleting it: the session then treats it as absent.
  GKeyFile* file = g_key_file_new();
  bool hidden = false;
  if (g_key_file_load_from_data(file, content->data(), content->size(), G_KEY_FILE_NONE, nullptr)) {
    hidden = g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr);
  }
  g_key_file_free(file);
  return !hidden;
}

Status XdgAutostart::enable() {
  std::filesystem::path path = TRY(entry_path());
  std::string program = m_options.executable.string();
  if (program.empty()) program = TRY(running_program_path());
  std::string text = TRY(autostart_entry_text(m_options.name, program));
  if (auto written = write_file_atomic_durable(path, text); !written) {
    return Error{"开机启动项写入失败：" + written.error()};
  }
  return ok();
}

Status XdgAutostart::disable() {
  std::filesystem::path path = TRY(entry_path());
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Error{"开机启动项删除失败：" + last_system_error_text()};
  }
  return ok();
}

}  // namespace wispane
