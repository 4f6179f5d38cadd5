#include "platform/gtk/shell_open_gio.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <string>

#include "platform/gtk/glib_util.h"

namespace wispane {

Status GioShellOpener::open(std::string_view text) {
  std::string target(text);
  // A folder (not a link to one) is shown in the file manager, as the shell
  // does when it is given a folder; everything else is taken as a URI.
  struct stat st {};
  if (!target.empty() && target.front() == '/' && ::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, &error);
    if (uri == nullptr) return Error{gtk::take_glib_error_text(error)};
    target = uri;
    g_free(uri);
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error)) {
    return Error{gtk::take_glib_error_text(error)};
  }
  return ok();
}

}  // namespace wispane
