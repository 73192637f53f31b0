// Files and processes beyond what os.h offers: the pieces a set of files
// replaced as one step, its recovery and the clean-up of a dead program's
// temporaries need. Names here are paths on this machine (already resolved).
#ifndef PLATFORM_FILES_H_
#define PLATFORM_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when something (file, folder, link) has this name.
bool PathExists(const std::string& path);
// True when `path` is a regular file (links followed).
bool IsRegularFile(const std::string& path);

// rename(2): `from` takes the name `to`, replacing a file there. False
// (errno set) on failure.
bool RenamePath(const std::string& from, const std::string& to);
// Removes a file; true also when it was not there. False (errno set)
// otherwise.
bool RemoveFile(const std::string& path);
// Removes a folder and everything in it; true when it is gone.
bool RemoveTree(const std::string& path);

// The names in a folder ("." and ".." left out); empty when it cannot be
// read.
std::vector<std::string> FolderEntries(const std::string& dir);

// The permission bits of a file (07777 mask); nullopt when it cannot be read.
std::optional<unsigned> FileMode(const std::string& path);
// Sets the permission bits. False (errno set) on failure.
bool SetFileMode(const std::string& path, unsigned mode);

// Creates `path` (it must not exist) with `mode`, writes `bytes`, syncs
// the file and the folder. False (errno set) on failure, nothing left.
bool WriteNewFileSynced(const std::string& path, std::string_view bytes, unsigned mode);

// The bytes an unprivileged program may still write in the file system
// holding `dir`; nullopt when it cannot be told.
std::optional<std::uint64_t> FreeBytes(const std::string& dir);

// The current directory as an absolute path, without a trailing "/";
// empty when it cannot be read. A batch form takes it before it enters the
// system's folder, so names typed relative to it stay so.
std::string CurrentDirectory();

// This program's process id.
int CurrentProcessId();
// True when a process with this id is running (one of another user counts
// too). This program's own id gives false: a name carrying it was made by
// an earlier program that had the same id.
bool OtherProcessIsAlive(int pid);

// Starts the program at `argv[0]` (a path, looked up nowhere) with these
// arguments, no shell involved, and waits for it. Its exit status, or -1
// when it could not be started or did not exit normally.
int RunProgramAndWait(const std::vector<std::string>& argv);

}  // namespace platform

#endif  // PLATFORM_FILES_H_
