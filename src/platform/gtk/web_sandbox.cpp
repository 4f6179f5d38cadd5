#include "platform/gtk/web_sandbox.h"

#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/diag.h"
#include "base/result.h"
#include "platform/gtk/glib_util.h"

namespace wispane::gtk {

namespace {

// Where the engine runs them from: it looks for no other copy.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// The first line of a tool's complaint, for the diagnostic line.
std::string first_line(const char* text) {
  std::string_view all = text ? text : "";
  std::string_view line = all.substr(0, all.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return std::string(line);
}

// Why the engine's sandbox cannot start here, or nothing when it can. The
// namespaces are the ones the engine asks bubblewrap for; a machine that
// refuses them (user namespaces switched off, a container's seccomp filter)
// refuses this run of `true` just the same.
std::optional<std::string> sandbox_refusal() {
  for (const char* tool : {kBubblewrap, kDbusProxy})
    if (access(tool, X_OK) != 0) return std::string(tool) + ": " + last_system_error_text();
  const char* argv[] = {kBubblewrap,    "--unshare-pid", "--unshare-ipc", "--unshare-uts", "--unshare-net",
                        "--ro-bind",    "/",             "/",             "--proc",        "/proc",
                        "--dev",        "/dev",          "--die-with-parent", "/bin/true", nullptr};
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr,
                    nullptr, nullptr, &err, &status, &error))
    return take_glib_error_text(error);
  std::string complaint = first_line(err);
  g_free(err);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status));
  return (complaint.empty() ? std::string(kBubblewrap) : complaint) + " (" + how + ")";
}

// Where the engine looks to learn that it runs inside a Flatpak. With the file
// there it never starts bubblewrap: it asks Flatpak's portal to sandbox each
// web process instead, and when no portal answers (a stray file on an ordinary
// machine, or a container image that carries one) it starts them unsandboxed
// without a word.
constexpr const char* kFlatpakMarker = "/.flatpak-info";

// Whether Flatpak's portal answers on the session bus, as the engine needs it
// to, to run a sandboxed process.
bool flatpak_portal_answers() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Flatpak", "/org/freedesktop/portal/Flatpak", "org.freedesktop.DBus.Properties",
      "Get", g_variant_new("(ss)", "org.freedesktop.portal.Flatpak", "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  g_object_unref(bus);
  g_clear_error(&error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Whether `path` is `folder` or lies inside it.
bool within(std::string_view path, std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return path.substr(0, folder.size()) == folder && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::vector<std::string> private_font_folders() {
  // What the sandbox shows of the fonts anyway: the system's tree and the
  // user's usual font folders.
  const std::string home = g_get_home_dir();
  const std::vector<std::string> shown = {"/usr", std::string(g_get_user_data_dir()) + "/fonts", home + "/.fonts"};
  std::vector<std::string> folders;
  FcStrList* list = FcConfigGetFontDirs(nullptr);
  if (!list) return folders;
  while (FcChar8* dir = FcStrListNext(list)) {
    std::string path(reinterpret_cast<const char*>(dir));
    if (path.empty() || path[0] != '/' || !g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) continue;
    if (std::any_of(shown.begin(), shown.end(), [&](const std::string& s) { return within(path, s); })) continue;
    // A folder that holds the home folder would show all of it.
    if (within(home, path)) continue;
    folders.push_back(std::move(path));
  }
  FcStrListDone(list);
  // fontconfig lists the folders it scanned inside a configured one too; the
  // outermost is shown with all it holds.
  std::sort(folders.begin(), folders.end());
  std::vector<std::string> outermost;
  for (std::string& path : folders)
    if (std::none_of(outermost.begin(), outermost.end(), [&](const std::string& o) { return within(path, o); }))
      outermost.push_back(std::move(path));
  return outermost;
}

void enable_web_sandbox(WebKitWebContext* context) {
  if (g_file_test(kFlatpakMarker, G_FILE_TEST_EXISTS)) {
    // The portal's sandbox, or none: bubblewrap is out of the engine's hands.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    if (!flatpak_portal_answers())
      diag("SANDBOX_UNAVAILABLE", std::string(kFlatpakMarker) +
                                      " exists but no Flatpak portal answers: the engine starts its web processes"
                                      " without a sandbox");
    return;
  }
  if (auto refusal = sandbox_refusal()) {
    diag("SANDBOX_UNAVAILABLE", *refusal);
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  // The engine shares the system's fonts and the user's usual font folders
  // itself; a folder the user's fontconfig names elsewhere is added, read-only.
  // Downloads need nothing: the network process, which the engine runs
  // outside the sandbox, writes them.
  for (const std::string& path : private_font_folders())
    webkit_web_context_add_path_to_sandbox(context, path.c_str(), TRUE);
}

}  // namespace wispane::gtk
