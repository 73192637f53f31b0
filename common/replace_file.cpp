#include "common/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os.h"

namespace common {
namespace {

// A failed record transfer on write, as the error-text table numbers it.
constexpr int kWriteFault = 101;

mode_t DefaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string MakeTempFileBeside(const std::string& path, int& error, FileAccess access) {
  return MakeTempFileBeside(path, std::string_view(), error, access);
}

std::string MakeTempFileBeside(const std::string& path, std::string_view tag, int& error,
                               FileAccess access) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back('.');
  name.insert(name.end(), tag.begin(), tag.end());
  for (char c : std::string_view("XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = platform::PcErrorFromErrno(errno);
    return std::string();
  }
  // mkstemp makes the file private; most files we replace are ordinary ones.
  const bool ok = ::fchmod(fd, access == FileAccess::kOwnerOnly ? 0600 : DefaultFileMode()) == 0;
  const int saved_errno = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(name.data());
    error = platform::PcErrorFromErrno(saved_errno);
    return std::string();
  }
  error = 0;
  return std::string(name.data());
}

int CommitTempFile(const std::string& temp_path, const std::string& path) {
  int error = 0;
  const int fd = ::open(temp_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = platform::PcErrorFromErrno(errno);
  } else {
    if (::fsync(fd) != 0) error = kWriteFault;
    ::close(fd);
  }
  if (error == 0 && ::rename(temp_path.c_str(), path.c_str()) != 0) {
    error = platform::PcErrorFromErrno(errno);
  }
  if (error != 0) ::unlink(temp_path.c_str());
  return error;
}

std::string WriteTempFileBeside(const std::string& path, std::string_view bytes, int& error,
                                FileAccess access) {
  const std::string temp_path = MakeTempFileBeside(path, error, access);
  if (temp_path.empty()) return temp_path;
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = platform::PcErrorFromErrno(errno);
  } else {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = kWriteFault;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = kWriteFault;
  }
  if (error != 0) {
    ::unlink(temp_path.c_str());
    return std::string();
  }
  return temp_path;
}

int WriteFileReplacing(const std::string& path, std::string_view bytes, FileAccess access) {
  // The temporary file stays locked until it is renamed: the next start of
  // the program can tell one a killed write left from one being written.
  std::string temp_path;
  const int fd = platform::CreateLockedTempFile(path, temp_path);
  if (fd < 0) return platform::PcErrorFromErrno(errno);
  int error = 0;
  // mkostemp makes the file private; an ordinary file gets the usual mode.
  const mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : DefaultFileMode();
  if (::fchmod(fd, mode) != 0) error = platform::PcErrorFromErrno(errno);
  std::size_t written = 0;
  while (error == 0 && written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = kWriteFault;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = kWriteFault;
  if (error == 0 && ::rename(temp_path.c_str(), path.c_str()) != 0) {
    error = platform::PcErrorFromErrno(errno);
  }
  if (error != 0) ::unlink(temp_path.c_str());
  ::close(fd);
  return error;
}

}  // namespace common
