// Files that hold secrets or that must never be left half-written: the
// password list and the settings file. Written whole to a new file beside
// the old one, synced, made owner-only, then renamed over the old one.
#ifndef CONTROL_SECURE_FILE_H_
#define CONTROL_SECURE_FILE_H_

#include <string>

namespace control {

// Replaces `path` with `content` atomically: the file is either the old one
// or the new one, never empty or cut short. The new file has mode 0600.
// Returns false with errno set (and the old file untouched) on failure.
bool WriteFileAtomically(const std::string& path, const std::string& content);

// Creates `path` as an empty file of mode 0600 when it does not exist; an
// existing file is left as it is. False with errno set on failure.
bool CreateEmptyPrivateFile(const std::string& path);

}  // namespace control

#endif  // CONTROL_SECURE_FILE_H_
