#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

int Operation(LockKind kind) { return (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB; }

int LockRetryingSignals(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), kind_(other.kind_), error_(other.error_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    kind_ = other.kind_;
    error_ = other.error_;
  }
  return *this;
}

LockOutcome FileLock::TryLock(const std::string& path, LockKind kind) {
  Release();
  error_ = 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // A reader may lock a file it cannot write.
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return LockOutcome::kFailed;
  }
  if (LockRetryingSignals(fd, Operation(kind)) != 0) {
    const int failure = errno;
    ::close(fd);
    if (failure == EWOULDBLOCK) return LockOutcome::kBusy;
    error_ = failure;
    return LockOutcome::kFailed;
  }
  fd_ = fd;
  kind_ = kind;
  return LockOutcome::kHeld;
}

LockOutcome FileLock::TryChange(LockKind kind) {
  if (kind == kind_) return LockOutcome::kHeld;
  if (LockRetryingSignals(fd_, Operation(kind)) == 0) {
    kind_ = kind;
    return LockOutcome::kHeld;
  }
  if (errno != EWOULDBLOCK) {
    error_ = errno;
    return LockOutcome::kFailed;
  }
  // flock may have dropped the old lock on the way: take it back.
  if (LockRetryingSignals(fd_, Operation(kind_)) != 0) {
    error_ = errno;
    Release();
    return LockOutcome::kFailed;
  }
  return LockOutcome::kBusy;
}

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
