// The operating system as the system's programs see it: PC-style file names
// resolved against the Linux file system, ProgramDirectory, error numbers in
// the PC's numbering, small text files with CR LF line ends, and the
// run-time error report.
#ifndef PLATFORM_OS_H_
#define PLATFORM_OS_H_

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder of the system's own files (KELB3.FIL, KELB3.PWD, KELB3.TDY,
// COLORS.INF, KELB3.FTX, the settings file), with a trailing "/": the folder
// named by the environment variable KELB3_HOME when it is set and not empty
// (made absolute against the current directory at first call), otherwise
// ExecutableDirectory(). An installed system keeps its programs in one
// folder and its data in another.
const std::string& ProgramDirectory();

// The directory of the running executable, with a trailing "/"; empty when
// the program path cannot be read. The control program starts the modules
// from here.
const std::string& ExecutableDirectory();

// Every program calls this first: when KELB3_HOME is set, makes that folder
// the current directory, so relative company names, KELB3.TDY and
// RECSTORE.ERR land beside the system's files. Returns false (errno set)
// when the folder cannot be entered; true when it was entered or when
// KELB3_HOME is not set.
bool EnterHomeDirectory();

// A file name typed on the command line, as the operator meant it: relative
// to the folder the command was typed in, even after EnterHomeDirectory has
// entered KELB3_HOME. A relative name ("ACME", "pay\ACME", "out.csv") is put
// under that folder; an absolute name, a name with a drive, "-" (standard
// output) and every name while the program is still in its starting folder
// are kept as given. The result goes through ResolveName as usual.
std::string CommandLineName(std::string_view name);

// The interactive programs call this first instead: it makes
// ProgramDirectory() the current directory, KELB3_HOME's folder when that is
// set, otherwise the programs' own folder, so that every file the system
// reads and writes lives in one place whatever folder the operator started
// from. False (errno set) when the folder cannot be entered.
bool EnterSystemDirectory();

// Turns a system file name ("X:\DIR\ACME.EMR", "dir/acme.emr") into a path on
// this machine: "\" and "/" separate directories, a drive names the root;
// each component is matched exactly, then without regard to case, then (for
// a component of exactly 8 characters before any extension) as the prefix
// of the one entry that starts with it. Components that match nothing are
// kept as given, so a new file is created under the name as given.
std::string ResolveName(std::string_view system_name);

// Maps errno to the PC error numbers of the error-text table where one fits
// (not found 2, path not found 3, too many open files 4, access denied 5,
// bad handle 6, no memory 8); anything else gives 5.
int PcErrorFromErrno(int errno_value);

// Opens `path` for writing from its start (created, or cut to nothing) without
// ever following a symbolic link at its name: a link there is removed and a
// new file made in its place, so the file it pointed to is never touched.
// New files get `mode` less the umask. Returns the descriptor (close-on-exec,
// read and write when `read_too`), or -1 with errno set.
int CreateFileNoFollow(const std::string& path, bool read_too = false, unsigned mode = 0666);

// Writes `bytes` as the whole of `path` through CreateFileNoFollow. False
// with errno set when it cannot be created or written.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// A new file beside `path`, named `path` + "." + six random letters and
// digits, created exclusively (never through a link) with mode 0600 and
// locked for as long as the descriptor stays open: the way to write a file
// whole and rename it into place, so that RemoveAbandonedTempFiles can tell
// a live writer's file from one a killed writer left. Returns the descriptor
// (close-on-exec) and sets `temp_path`; -1 with errno set on failure.
int CreateLockedTempFile(const std::string& path, std::string& temp_path);

// Removes what killed writes left of CreateLockedTempFile beside `path`:
// regular files named `path` + "." + six letters and digits whose lock no
// running program holds. Returns how many were removed.
int RemoveAbandonedTempFiles(const std::string& path);

// Small text files. Reading yields nullopt when the file cannot be opened;
// lines are split on CR LF or LF, a last line without an end included.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);
// Writes lines each ended by CR LF, replacing the file (a link at its name is
// replaced, never followed). False when the file cannot be created.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// fsync of a file, and of the directory that holds `path` (so a created,
// renamed or removed name lasts). False (errno set) on failure.
bool SyncFile(const std::string& path);
bool SyncDirectoryOf(const std::string& path);
// Copies a file's bytes into a new file `to` (replaced if present, a link at
// its name never followed) with the same permission bits, in the kernel where it can. Not synced.
// False (errno set) on failure; a part-written `to` may be left behind.
bool CopyFileContents(const std::string& from, const std::string& to);

// While one of these lives, SIGHUP, SIGTERM and SIGINT wait: a pass that must
// finish whole runs to its end, and the signal then takes its usual course
// when the hold ends. Holds nest.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld();
  ~TerminatingSignalsHeld();
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The text of an error number from the system's error-text table (operating
// system 1..17, run-time 100..106 and 200..204, the store's 1000..1005);
// empty for numbers without a text.
std::string ErrorText(int number);

// The run-time error report: restores the terminal, writes
// "Runtime error N" and the table's text to standard error, exits non-zero.
[[noreturn]] void RuntimeError(int number, std::string_view detail = {});

}  // namespace platform

#endif  // PLATFORM_OS_H_
