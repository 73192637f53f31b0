// Writing a file so that a failure never leaves it half written: the new
// contents go to a temporary file beside it, which is synced and then renamed
// over the old one. COLORSET saves COLORS.INF this way and KEXPORT its
// export files.
#ifndef COMMON_REPLACE_FILE_H_
#define COMMON_REPLACE_FILE_H_

#include <string>
#include <string_view>

namespace common {

// Who may read a new file: anyone the umask allows (0666 less the umask), or
// its owner alone (0600), for files that hold names, addresses and pay.
enum class FileAccess { kOrdinary, kOwnerOnly };

// Creates a new empty file beside `path` (same folder, name `path` + "." and
// six random characters) with the given access, and returns its name; ""
// when it cannot be created, with `error` set to the PC error number.
std::string MakeTempFileBeside(const std::string& path, int& error,
                               FileAccess access = FileAccess::kOrdinary);
// The same, named `path` + "." + `tag` + six random characters.
std::string MakeTempFileBeside(const std::string& path, std::string_view tag, int& error,
                               FileAccess access = FileAccess::kOrdinary);

// A temporary file beside `path` as above, holding `bytes`; "" with `error`
// set (101 for a write that fails part way, such as a full disk) when it
// cannot be created or written, nothing left behind.
std::string WriteTempFileBeside(const std::string& path, std::string_view bytes, int& error,
                                FileAccess access = FileAccess::kOrdinary);

// Syncs `temp_path`, then renames it over `path`. On failure the temporary
// file is removed, `path` is left as it was and the PC error number is
// returned; 0 on success.
int CommitTempFile(const std::string& temp_path, const std::string& path);

// Writes `bytes` to a temporary file beside `path` (locked while it is
// written, see platform::CreateLockedTempFile) and renames it over `path`.
// Returns 0, or the PC error number of the failure (the temporary file
// removed, `path` untouched). A write that fails part way (disk full) gives
// 101.
int WriteFileReplacing(const std::string& path, std::string_view bytes,
                       FileAccess access = FileAccess::kOrdinary);

}  // namespace common

#endif  // COMMON_REPLACE_FILE_H_
