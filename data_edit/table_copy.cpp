#include "data_edit/table_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/colors.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/workfile.h"
#include "payroll_data/company_guard.h"
#include "platform/console.h"
#include "platform/os.h"

namespace data_edit {
namespace {

constexpr int kDialogRow = 24;
constexpr std::size_t kBlockSize = 16384;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimBlanksAndControls(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Closes a descriptor once, whatever way the copy ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes now; false when the close reported an error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The temporary file beside the target; removed unless kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target_path) {
    const std::size_t slash = target_path.find_last_of('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : target_path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? target_path : target_path.substr(slash + 1);
    path_ = directory + "." + leaf + ".XXXXXX";
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) path_.clear();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  // The file now lives under another name: nothing to remove.
  void Keep() { path_.clear(); }

 private:
  std::string path_;
  int fd_ = -1;
};

bool WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // a full disk writes less than it was given
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Asks before a copy replaces an existing table; only Y goes on.
bool MayOverwrite() {
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(1, kDialogRow, regular);
  screen::WriteAt(1, kDialogRow, kOverwriteQuestion, regular);
  const platform::Key key = screen::ReadKey();
  return key.ch == 'Y' || key.ch == 'y';
}

}  // namespace

std::string CleanNewFileName(std::string_view typed) {
  std::string name = TrimBlanksAndControls(typed).substr(0, kCopyNameMaxLength);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return common::RemoveForbiddenCharacters(name);
}

std::optional<std::string> NewFileName() {
  const std::uint8_t regular = common::Colors().Regular();
  const std::uint8_t entered = common::Colors().Entered();
  std::string name;
  int last_key = 0;
  int cursor_position = 0;
  screen::EditField('W', 1, kDialogRow, 0, regular, entered, last_key, cursor_position, name,
                    kNewNamePrompt);
  screen::ShowCursor();
  screen::EditField('C', 1, kDialogRow, 0, regular, entered, last_key, cursor_position, name,
                    kNewNamePrompt);
  screen::HideCursor();
  if (last_key == platform::kScanEsc) return std::nullopt;
  name = CleanNewFileName(name);
  int ignored_key = 0;
  screen::EditField('W', 1, kDialogRow, 0, regular, entered, ignored_key, cursor_position, name,
                    kNewNamePrompt);
  return name;
}

SameFileResult SameFile(const std::string& source, const std::string& copy) {
  struct stat source_stat {};
  if (::stat(platform::ResolveName(source).c_str(), &source_stat) != 0) return {false, 1};
  struct stat copy_stat {};
  if (::stat(platform::ResolveName(copy).c_str(), &copy_stat) != 0) {
    const bool is_absent = errno == ENOENT || errno == ENOTDIR;
    return {false, is_absent ? 0 : 2};
  }
  return {source_stat.st_dev == copy_stat.st_dev && source_stat.st_ino == copy_stat.st_ino, 0};
}

int CopyFile(const std::string& source, const std::string& copy) {
  Descriptor input(::open(platform::ResolveName(source).c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.is_open()) return 1;

  TemporaryFile output(platform::ResolveName(copy));
  if (output.fd() < 0) return 2;

  std::vector<char> block(kBlockSize);
  while (true) {
    const ssize_t got = ::read(input.get(), block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 3;
    if (got == 0) break;
    if (!WriteAll(output.fd(), block.data(), static_cast<std::size_t>(got))) return 4;
  }

  struct stat source_stat {};
  if (::fstat(input.get(), &source_stat) != 0) return 5;
  // mkstemp makes the file private; the copy gets the source's permissions.
  ::fchmod(output.fd(), source_stat.st_mode & 07777);
  const struct timespec times[2] = {source_stat.st_atim, source_stat.st_mtim};
  if (::futimens(output.fd(), times) != 0) return 6;
  // On disk before it takes the target's name, so a crash leaves the old
  // table or the whole new one.
  if (::fsync(output.fd()) != 0) return 4;
  if (!output.Close()) return 7;
  if (std::rename(output.path().c_str(), platform::ResolveName(copy).c_str()) != 0) return 2;
  output.Keep();
  input.Close();
  return 0;
}

std::string CopiedLine(const std::string& source, const std::string& copy) {
  std::error_code error;
  const std::filesystem::path where =
      std::filesystem::absolute(platform::ResolveName(copy), error).lexically_normal();
  std::string line = "Copied " + source + " to " + (error ? copy : where.string());
  // Too long for the row: the end of the path says most.
  if (line.size() > kCopiedLineWidth) line = "..." + line.substr(line.size() - kCopiedLineWidth + 3);
  return line;
}

void CopyTables(std::string_view mask, std::string_view extension) {
  const std::string source_base =
      TrimBlanksAndControls(common::AskWorkFileName(mask)).substr(0, kCopyNameMaxLength);
  const std::optional<std::string> new_base = NewFileName();
  std::string copied;
  // An empty name would make a file called only by its extension.
  if (new_base && new_base->empty()) platform::Bell();
  if (new_base && !new_base->empty()) {
    const std::string source = source_base + std::string(extension);
    const std::string copy = *new_base + std::string(extension);
    const SameFileResult same = SameFile(source, copy);
    if (same.same) platform::Bell();
    if (same.error != 0) platform::Bell();
    // The target company's table is written under its exclusive lock.
    std::optional<platform::FileLock> lock;
    if (!same.same && same.error == 0) {
      lock = payroll::GuardCompanyOnScreen(*new_base, payroll::CompanyAccess::kWrite,
                                           payroll::DamageCheck::kSkip);
    }
    if (lock && (!common::SystemFileExists(copy) || MayOverwrite())) {
      if (CopyFile(source, copy) != 0) {
        platform::Bell();
      } else {
        copied = CopiedLine(source, copy);
      }
    }
  }
  screen::ClearToEndOfLine(1, kDialogRow, common::Colors().Regular());
  // The operator sees what was written where until the next command.
  if (!copied.empty()) screen::WriteAt(1, kDialogRow, copied, common::Colors().Regular());
}

void CopyStateTables() { CopyTables("*.STX", ".STX"); }
void CopyLocalTables() { CopyTables("*.LTX", ".LTX"); }

}  // namespace data_edit
