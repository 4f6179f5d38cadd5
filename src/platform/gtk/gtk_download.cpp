#include "platform/gtk/gtk_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/diag.h"
#include "platform/download_name.h"
#include "platform/gtk/gtk_webview.h"

namespace wispane::gtk {

namespace {

constexpr const char* kPlaceholderKey = "wispane-download-file";
// The engine writes into "<destination>.wkdownload" and renames it at the end.
constexpr std::string_view kPartialSuffix = ".wkdownload";
constexpr unsigned kMaxNumberedNames = 10000;

// The empty file made for one download: the only file the download may replace
// or, when it fails, remove. Known by its identity, not only by its name.
struct DownloadFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

std::string download_folder() {
  if (const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); special && *special)
    return special;
  gchar* folder = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string path = folder;
  g_free(folder);
  return path;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string errno_text(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// Makes a new, empty file in `folder` under the first free form of `name`. A
// name is free when neither it nor the engine's partial file of it exists; the
// exclusive create makes sure of the first at the moment it counts.
Result<DownloadFile> make_download_file(const std::string& folder, const std::string& name) {
  for (unsigned n = 0; n < kMaxNumberedNames; ++n) {
    DownloadFile file;
    file.path = folder + "/" + numbered_download_name(name, n);
    if (exists(file.path + std::string(kPartialSuffix))) continue;
    const int fd = open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Error{errno_text(errno)};
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    close(fd);
    if (!known) {
      unlink(file.path.c_str());
      return Error{errno_text(errno)};
    }
    file.device = st.st_dev;
    file.inode = st.st_ino;
    return file;
  }
  return Error{"no free name for " + name};
}

void remove_if_ours(const DownloadFile& file) {
  struct stat st;
  if (lstat(file.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file.device &&
      st.st_ino == file.inode)
    unlink(file.path.c_str());
  // The partial file did not exist when the name was chosen: what is there now
  // is this download's own.
  const std::string partial = file.path + std::string(kPartialSuffix);
  if (lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(partial.c_str());
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const std::string folder = download_folder();
  Result<DownloadFile> file = Error{std::string()};
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0)
    file = Error{errno_text(errno)};
  else
    file = make_download_file(folder, safe_download_name(suggested ? suggested : ""));
  if (!file) {
    diag_fields("DOWNLOAD_ERROR", {{"folder", folder}, {"error", file.error()}});
    webkit_download_cancel(download);
    return TRUE;
  }
  gchar* uri = g_filename_to_uri(file->path.c_str(), nullptr, nullptr);
  if (!uri) {
    remove_if_ours(*file);
    webkit_download_cancel(download);
    return TRUE;
  }
  g_object_set_data_full(G_OBJECT(download), kPlaceholderKey, new DownloadFile(*file),
                         [](gpointer p) { delete static_cast<DownloadFile*>(p); });
  // Replacing is allowed only because the file is the empty one just made.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
  if (auto* file = static_cast<DownloadFile*>(g_object_get_data(G_OBJECT(download), kPlaceholderKey)))
    remove_if_ours(*file);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  GtkWebViewImpl* view = GtkWebViewImpl::of(webkit_download_get_web_view(download));
  // The engine's own menu offers to download any link of the page, a file: one
  // too; the address is judged before the rules spend a press on it.
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* source = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!view || view->kind() != WebViewKind::ContentPage || !source) {
    webkit_download_cancel(download);
    return;
  }
  // Taken whether this download may go on or not, so that a refused one
  // leaves nothing for a later one to bring back.
  const std::vector<std::string> dropped = view->take_dropped_links(source);
  if (!is_allowed_download_source(source) ||
      !view->ask_user_action({UserActionKind::Download, view->take_download_source(source)})) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  view->download_links(dropped);
}

}  // namespace

void watch_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace wispane::gtk
