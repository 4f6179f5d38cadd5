#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "base/diag.h"

namespace wispane {
namespace fs = std::filesystem;

fs::path temp_path_for(const fs::path& target) {
  fs::path tmp = target;
  tmp += ".tmp";
  return tmp;
}

namespace {

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return m_fd; }
  int close() {
    int rc = 0;
    if (m_fd >= 0) rc = ::close(m_fd);
    m_fd = -1;
    return rc;
  }

 private:
  int m_fd;
};

Status create_parents(const fs::path& target) {
  fs::path parent = target.parent_path();
  if (parent.empty()) return ok();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return Error{system_error_text(ec.value())};
  return ok();
}

Status write_all(int fd, std::string_view content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{last_system_error_text()};
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return ok();
}

// Writes and fsyncs the temporary file, then renames it over the target.
// Whatever lies at the temporary name is removed first and the file is made
// anew, exclusively and without following a link: a leftover that is a link,
// or a second name of another file, would otherwise have the content written
// into a file outside the folder, which the rename then hides.
Status write_and_rename(const fs::path& target, const fs::path& tmp, std::string_view content) {
  TRY(create_parents(target));
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return Error{last_system_error_text()};
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.get() < 0) return Error{last_system_error_text()};
  TRY(write_all(fd.get(), content));
  if (::fsync(fd.get()) != 0) return Error{last_system_error_text()};
  if (fd.close() != 0) return Error{last_system_error_text()};
  if (::rename(tmp.c_str(), target.c_str()) != 0) return Error{last_system_error_text()};
  return ok();
}

// Names tried for one kept copy before giving up; far more than the starts
// that can fall within one second.
constexpr int kKeptNameTries = 1000;
constexpr std::string_view kKeepFailedText = "无法保留损坏的数据文件：";

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm parts{};
  ::gmtime_r(&t, &parts);
  char text[32];
  if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts) == 0) return "0";
  return text;
}

// Copies the bytes of `from` to the new file `to`; false when `to` exists.
Result<bool> copy_to_new_file(const fs::path& from, const fs::path& to) {
  const std::string bytes = TRY(read_file(from));
  Fd fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    return Error{last_system_error_text()};
  }
  Status written = write_all(fd.get(), bytes);
  if (written && ::fsync(fd.get()) != 0) written = Error{last_system_error_text()};
  if (written && fd.close() != 0) written = Error{last_system_error_text()};
  if (!written) {
    ::unlink(to.c_str());
    return Error{written.error()};
  }
  return true;
}

void sync_folder_of(const fs::path& target) {
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  Fd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

Result<std::optional<fs::path>> keep_file_beside(const fs::path& target, std::chrono::system_clock::time_point now) {
  struct stat metadata;
  if (::lstat(target.c_str(), &metadata) != 0) {
    if (errno == ENOENT) return std::optional<fs::path>();
    return Error{last_system_error_text()};
  }
  const std::string stem = target.string() + std::string(kKeptCopyInfix) + utc_stamp(now);
  for (int n = 1; n <= kKeptNameTries; ++n) {
    const fs::path name = n == 1 ? fs::path(stem) : fs::path(stem + "-" + std::to_string(n));
    // A second name needs no read access to the file and costs no space; the
    // replacement that follows renames a new file over the old name, so the
    // kept name goes on holding the old bytes.
    if (::link(target.c_str(), name.c_str()) == 0) {
      sync_folder_of(target);
      return std::optional<fs::path>(name);
    }
    if (errno == EEXIST) continue;
    const bool copied = TRY(copy_to_new_file(target, name));
    if (!copied) continue;
    sync_folder_of(target);
    return std::optional<fs::path>(name);
  }
  return Error{system_error_text(EEXIST)};
}

Status DamagedFileKeeper::keep_before_replace(const fs::path& target) {
  if (!m_pending) return ok();
  auto kept = keep_file_beside(target, std::chrono::system_clock::now());
  if (!kept) {
    diag_fields("DAMAGED_FILE_KEEP_ERROR", {{"path", target.string()}, {"error", kept.error()}});
    return Error{std::string(kKeepFailedText) + kept.error()};
  }
  m_pending = false;
  return ok();
}

Result<std::string> read_file(const fs::path& path, bool* missing) {
  if (missing) *missing = false;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    int err = errno;
    if (missing && err == ENOENT) *missing = true;
    return Error{system_error_text(err)};
  }
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{last_system_error_text()};
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

Status write_file_atomic_durable(const fs::path& target, std::string_view content) {
  fs::path tmp = temp_path_for(target);
  Status written = write_and_rename(target, tmp, content);
  if (!written) {
    ::unlink(tmp.c_str());
    return written;
  }
  // The rename is durable only once the folder entry itself is on the disk.
  // NOTE: a failed folder sync is not reported: the target already holds the
  // new content, and answering a failure would make the caller put its old
  // data back in memory while the file keeps the new one.
  sync_folder_of(target);
  return ok();
}

Status write_file_atomic(const fs::path& target, std::string_view content) {
  return write_and_rename(target, temp_path_for(target), content);
}

}  // namespace wispane
