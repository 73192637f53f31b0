// Advisory whole-file locks (flock) for the programs that share a company's
// files: many readers or one writer. The lock belongs to the open file
// description, so two holders in one process conflict just as two programs
// do, and it lasts while the object lives (a program that dies loses it).
// The lock file is never removed: a removed and re-created lock file would
// let two holders each lock a different file.
#ifndef PLATFORM_FILE_LOCK_H_
#define PLATFORM_FILE_LOCK_H_

#include <string>

namespace platform {

enum class LockKind { kShared, kExclusive };

enum class LockOutcome {
  kHeld,    // the lock is held
  kBusy,    // another holder's lock is in the way
  kFailed,  // the lock file could not be opened or created (errno kept)
};

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();  // releases the lock and closes the file
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens `path` (a path on this machine), creating it empty (mode 0666
  // less the umask) when it is not there, and takes the lock without
  // waiting. A lock already held by this object is released first. On
  // kFailed, error() holds the errno of the failure.
  LockOutcome TryLock(const std::string& path, LockKind kind);

  // Changes the kind of the held lock without waiting. On kBusy the lock is
  // still held, of the old kind, though flock (which converts by releasing
  // and taking again) may have let another holder in between; on kFailed
  // it is lost (held() is false). REQUIRES: held().
  LockOutcome TryChange(LockKind kind);

  // Releases the lock and closes the file; nothing when none is held.
  void Release();

  bool held() const { return fd_ >= 0; }
  LockKind kind() const { return kind_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  LockKind kind_ = LockKind::kShared;
  int error_ = 0;
};

}  // namespace platform

#endif  // PLATFORM_FILE_LOCK_H_
