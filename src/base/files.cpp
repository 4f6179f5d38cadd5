#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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
Status write_and_rename(const fs::path& target, const fs::path& tmp, std::string_view content) {
  TRY(create_parents(target));
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return Error{last_system_error_text()};
  TRY(write_all(fd.get(), content));
  if (::fsync(fd.get()) != 0) return Error{last_system_error_text()};
  if (fd.close() != 0) return Error{last_system_error_text()};
  if (::rename(tmp.c_str(), target.c_str()) != 0) return Error{last_system_error_text()};
  return ok();
}

}  // namespace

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
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  Fd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return ok();
}

Status write_file_atomic(const fs::path& target, std::string_view content) {
  return write_and_rename(target, temp_path_for(target), content);
}

}  // namespace wispane
