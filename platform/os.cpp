// PC-style names resolved against the Linux file system, the PC's error
// numbers, small CR LF text files and the run-time error report.
#include "platform/os.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/console.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry names of a directory, sorted so that a choice between entries
// that differ only in case is the same on every run. Empty when the
// directory cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The 8.3 cleaning cuts a name to 8 characters before its first "." and the
// extension to the dot and 3 more, so a cut component stands for any entry
// whose base starts with its 8 characters and whose extension starts with its
// extension. Only a single such entry counts; with two the name is ambiguous.
std::optional<std::string> MatchCutName(const std::vector<std::string>& entries,
                                        std::string_view component) {
  const std::size_t dot = component.find('.');
  const std::string_view base = component.substr(0, dot);
  if (base.size() != 8) return std::nullopt;
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot);
  std::optional<std::string> found;
  for (const std::string& entry : entries) {
    const std::string_view name = entry;
    const std::size_t entry_dot = name.find('.');
    const std::string_view entry_base = name.substr(0, entry_dot);
    if (!StartsWithNoCase(entry_base, base)) continue;
    if (!extension.empty()) {
      if (entry_dot == std::string_view::npos) continue;
      if (!StartsWithNoCase(name.substr(entry_dot), extension)) continue;
    }
    if (found) return std::nullopt;
    found = entry;
  }
  return found;
}

// The real name of one component inside `directory`, or nullopt.
std::optional<std::string> MatchComponent(const std::string& directory, const std::string& component) {
  const std::string prefix = directory.empty() ? std::string() : directory;
  if (Exists(prefix + component)) return component;
  const std::vector<std::string> entries = DirectoryEntries(directory.empty() ? "." : directory);
  for (const std::string& entry : entries) {
    if (EqualNoCase(entry, component)) return entry;
  }
  // Names picked on screen are code page 437 ("?" for letters it lacks):
  // an entry outside ASCII is matched as the screen showed it.
  for (const std::string& entry : entries) {
    const bool is_ascii = std::all_of(entry.begin(), entry.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!is_ascii && EqualNoCase(Utf8ToCp437(entry), component)) return entry;
  }
  return MatchCutName(entries, component);
}

struct ErrorTextEntry {
  int number;
  const char* text;
};

constexpr ErrorTextEntry kErrorTexts[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {1000, "Record size is greater than MaxDataRecSize"},
    {1001, "Record size is too small"},
    {1002, "Key length is greater than MaxKeyLen"},
    {1003, "Data File created with different record size"},
    {1004, "Index File created with different key or page size"},
    {1005, "Not enough memory to run this program"},
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

const std::string& ExecutableDirectory() {
  static const std::string directory = [] {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    // Without a program path names are looked up in the current directory.
    if (length <= 0) return std::string();
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
  }();
  return directory;
}

namespace {

// KELB3_HOME as an absolute folder with a trailing "/", or empty.
std::string HomeFromEnvironment() {
  const char* home = std::getenv("KELB3_HOME");
  if (home == nullptr || *home == '\0') return std::string();
  std::string folder = home;
  if (folder.front() != '/') {
    std::string current(4096, '\0');
    if (getcwd(current.data(), current.size()) != nullptr) {
      current.resize(std::strlen(current.c_str()));
      folder = current + (current.back() == '/' ? "" : "/") + folder;
    }
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

const std::string& ProgramDirectory() {
  static const std::string directory = [] {
    std::string home = HomeFromEnvironment();
    return home.empty() ? ExecutableDirectory() : home;
  }();
  return directory;
}

bool EnterSystemDirectory() {
  const std::string& directory = ProgramDirectory();
  if (directory.empty()) {
    errno = ENOENT;
    return false;
  }
  return chdir(directory.c_str()) == 0;
}


namespace {

// The folder EnterHomeDirectory left, with a trailing "/"; empty while the
// program is still in the folder it was started in.
std::string& LeftDirectory() {
  static std::string directory;
  return directory;
}

}  // namespace

bool EnterHomeDirectory() {
  const std::string home = HomeFromEnvironment();
  if (home.empty()) return true;
  ProgramDirectory();  // fixed before the current directory changes
  // Where the command was typed, for the names on its command line (none
  // when the folder cannot be read: they are then taken as they are).
  std::string current(4096, '\0');
  const bool known = getcwd(current.data(), current.size()) != nullptr;
  current.resize(known ? std::strlen(current.c_str()) : 0);
  if (chdir(home.c_str()) != 0) return false;
  if (!current.empty()) LeftDirectory() = current + (current.back() == '/' ? "" : "/");
  return true;
}

std::string CommandLineName(std::string_view name) {
  const std::string& left = LeftDirectory();
  const bool has_drive = name.size() >= 2 && name[1] == ':' &&
                         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (left.empty() || name.empty() || name == "-" || has_drive || IsSeparator(name.front())) {
    return std::string(name);
  }
  return left + std::string(name);
}

std::string ResolveName(std::string_view system_name) {
  std::string_view rest = system_name;
  std::string resolved;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    absolute = true;  // every drive is the one file system's root
    rest.remove_prefix(2);
  }
  if (!rest.empty() && IsSeparator(rest.front())) absolute = true;
  if (absolute) resolved = "/";

  // Once a directory is missing, everything below it is new: keep the rest
  // as given without scanning.
  bool still_matching = true;
  bool first = true;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string component(rest.substr(pos, end - pos));
    pos = end + 1;
    if (component.empty()) {
      if (end >= rest.size()) break;
      continue;
    }
    if (!first && resolved.back() != '/') resolved += '/';
    first = false;
    if (still_matching && component != "." && component != "..") {
      std::optional<std::string> real = MatchComponent(resolved, component);
      if (real) {
        resolved += *real;
        continue;
      }
      still_matching = false;
    }
    resolved += component;
  }
  // "DATA\" names a directory to put file names after: keep its separator.
  if (!rest.empty() && IsSeparator(rest.back()) && !resolved.empty() && resolved.back() != '/') {
    resolved += '/';
  }
  return resolved;
}

int PcErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    default:
      return 5;
  }
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  struct stat info;
  if (fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;

  std::string content;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, count);
  if (std::ferror(file.get())) RuntimeError(100, path);

  // A Ctrl-Z ends a PC text file; what follows it is not text.
  const std::size_t eof_mark = content.find('\x1A');
  if (eof_mark != std::string::npos) content.resize(eof_mark);

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    const bool has_end = end != std::string::npos;
    if (!has_end) end = content.size();
    std::string line = content.substr(start, end - start);
    if (has_end && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  const int fd = CreateFileNoFollow(path);
  if (fd < 0) return false;
  FilePtr file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    return false;
  }
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size() ||
        std::fwrite("\r\n", 1, 2, file.get()) != 2) {
      RuntimeError(101, path);
    }
  }
  if (std::fflush(file.get()) != 0) RuntimeError(101, path);
  std::FILE* raw = file.release();
  if (std::fclose(raw) != 0) RuntimeError(101, path);
  return true;
}

namespace {

// Closes a descriptor on every way out, keeping errno of the failure that
// made the caller give up.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int CreateFileNoFollow(const std::string& path, bool read_too, unsigned mode) {
  const int access = (read_too ? O_RDWR : O_WRONLY) | O_CLOEXEC;
  const int fd = ::open(path.c_str(), access | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
  if (fd >= 0 || errno != ELOOP) return fd;
  // A symbolic link at the name: the link goes, a new file takes its place
  // (O_EXCL never follows a link, so one planted again in between fails).
  if (::unlink(path.c_str()) != 0) return -1;
  return ::open(path.c_str(), access | O_CREAT | O_EXCL, mode);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  Descriptor file(CreateFileNoFollow(path));
  if (file.fd < 0) return false;
  if (!WriteAll(file.fd, bytes.data(), bytes.size())) return false;
  const int fd = file.fd;
  file.fd = -1;
  return ::close(fd) == 0;
}

int CreateLockedTempFile(const std::string& path, std::string& temp_path) {
  std::string pattern = path + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // Nobody else holds a lock on a file this new: it never waits.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    errno = saved;
    return -1;
  }
  temp_path = pattern;
  return fd;
}

int RemoveAbandonedTempFiles(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  std::vector<std::string> candidates;
  for (const std::string& name : DirectoryEntries(directory)) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view tail = std::string_view(name).substr(prefix.size());
    if (std::all_of(tail.begin(), tail.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      candidates.push_back(name);
    }
  }
  int removed = 0;
  for (const std::string& name : candidates) {
    const std::string candidate = slash == std::string::npos ? name : directory + name;
    Descriptor file(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A writer that is still running holds its lock: its file stays.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlink(candidate.c_str()) == 0) ++removed;
  }
  return removed;
}

bool SyncFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return false;
  return ::fsync(file.fd) == 0;
}

bool SyncDirectoryOf(const std::string& path) {
  Descriptor directory(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd < 0) return false;
  return ::fsync(directory.fd) == 0;
}

bool CopyFileContents(const std::string& from, const std::string& to) {
  Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.fd < 0) return false;
  struct stat info;
  if (::fstat(source.fd, &info) != 0) return false;
  Descriptor target(CreateFileNoFollow(to, false, info.st_mode & 07777));
  if (target.fd < 0) return false;
  // In the kernel first (no trip through user memory); file systems or
  // kernels that cannot do it get a plain read and write loop.
  off_t remaining = info.st_size;
  bool kernel_copy = true;
  while (remaining > 0 && kernel_copy) {
    const ssize_t copied =
        ::copy_file_range(source.fd, nullptr, target.fd, nullptr, static_cast<std::size_t>(remaining), 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
      kernel_copy = false;
    } else if (copied == 0) {
      break;  // the file shrank meanwhile
    } else {
      remaining -= copied;
    }
  }
  if (!kernel_copy) {
    const off_t done = info.st_size - remaining;
    if (::lseek(source.fd, done, SEEK_SET) < 0 || ::lseek(target.fd, done, SEEK_SET) < 0) return false;
    std::vector<char> buffer(1 << 20);
    for (;;) {
      const ssize_t got = ::read(source.fd, buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (got == 0) break;
      if (!WriteAll(target.fd, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
  }
  return true;
}

TerminatingSignalsHeld::TerminatingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

std::string ErrorText(int number) {
  for (const ErrorTextEntry& entry : kErrorTexts) {
    if (entry.number == number) return entry.text;
  }
  return std::string();
}

void RuntimeError(int number, std::string_view detail) {
  RestoreTerminal();
  std::string message = "Runtime error " + std::to_string(number);
  const std::string text = ErrorText(number);
  if (!text.empty()) message += ": " + text;
  if (!detail.empty()) message += " (" + std::string(detail) + ")";
  message += '\n';
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  // Exit statuses are 8 bits wide; a number that does not fit still ends with
  // a failure status.
  std::exit(number > 0 && number < 256 ? number : 1);
}

}  // namespace platform
