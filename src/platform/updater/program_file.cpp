#include "platform/updater/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace wispane {
namespace fs = std::filesystem;
namespace {

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{last_system_error_text()};
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return ok();
}

// Writes the new program into the open temporary file.
Status fill_new_file(int fd, std::string_view content, mode_t mode) {
  TRY(write_all(fd, content));
  if (::fchmod(fd, mode) != 0) return Error{last_system_error_text()};
  if (::fsync(fd) != 0) return Error{last_system_error_text()};
  return ok();
}

}  // namespace

Result<fs::path> running_program_path() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{"无法确定已安装程序的位置：" + system_error_text(ec.value())};
  return path;
}

Status replace_program_file(const fs::path& target, std::string_view content) {
  std::error_code ec;
  // Replace the file itself, not a link that points at it.
  fs::path real = fs::canonical(target, ec);
  if (ec) return Error{"无法读取已安装程序 " + target.string() + "：" + system_error_text(ec.value())};
  struct stat info {};
  if (::stat(real.c_str(), &info) != 0)
    return Error{"无法读取已安装程序 " + real.string() + "：" + last_system_error_text()};
  if (!S_ISREG(info.st_mode)) return Error{"已安装程序不是普通文件：" + real.string()};
  const mode_t mode = info.st_mode & 07777;

  fs::path folder = real.parent_path();
  std::string pattern = (folder / ("." + real.filename().string() + ".update-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Error{"无法写入安装位置 " + folder.string() + "：" + last_system_error_text()};
  const fs::path temp(name.data());

  Status filled = fill_new_file(fd, content, mode);
  bool closed = ::close(fd) == 0;
  if (filled && !closed) filled = Error{last_system_error_text()};
  if (!filled) {
    ::unlink(temp.c_str());
    return Error{"无法写入安装位置 " + folder.string() + "：" + filled.error()};
  }
  if (::rename(temp.c_str(), real.c_str()) != 0) {
    Error failed{"无法替换已安装程序 " + real.string() + "：" + last_system_error_text()};
    ::unlink(temp.c_str());
    return failed;
  }
  // The new program is in place from here on; a failed folder flush cannot be
  // undone and only weakens durability, so it is not reported as a failure.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok();
}

}  // namespace wispane
