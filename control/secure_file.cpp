#include "control/secure_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/os.h"

namespace control {
namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the rename itself durable; a folder that cannot be synced (some
// file systems refuse) does not undo a rename that has happened.
void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content) {
  // The temporary file is created with mode 0600 already, so the secret is
  // never readable by others, not even for a moment. Its lock, held until
  // it is renamed, tells the next start that a writer is still at work.
  std::string temporary;
  const int fd = platform::CreateLockedTempFile(path, temporary);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, content) && fsync(fd) == 0;
  const bool renamed = written && rename(temporary.c_str(), path.c_str()) == 0;
  const int error = errno;
  if (!renamed) unlink(temporary.c_str());
  close(fd);
  if (!renamed) {
    errno = error;
    return false;
  }
  SyncDirectory(DirectoryOf(path));
  return true;
}

bool CreateEmptyPrivateFile(const std::string& path) {
  // O_EXCL: an existing name, a planted link included, is never opened.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return errno == EEXIST;
  return close(fd) == 0;
}

}  // namespace control
