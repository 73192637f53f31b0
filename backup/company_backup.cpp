#include "backup/company_backup.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "backup/archive.h"
#include "backup/sha256.h"
#include "backup/signature.h"
#include "common/file_set.h"
#include "platform/files.h"
#include "platform/os.h"

namespace backup {
namespace fs = std::filesystem;
namespace {

constexpr int kEmployerRecordLength = 576;
constexpr int kEmployerNameMax = 40;
constexpr char kLeftoverPrefix[] = ".KBACKUP";
// What an archive adds to the bytes it holds, at most (tar headers, gzip).
constexpr std::uint64_t kArchiveSlackBytes = 1024 * 1024;

std::string SystemError() { return std::strerror(errno); }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string DirectoryOf(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Makes a rename or new file in `dir` survive a power cut.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::string LocalTimeText(std::time_t when, const char* format) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Size and SHA-256 of a file, read through once.
bool HashFile(const std::string& path, ManifestFile& file, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + SystemError();
    return false;
  }
  Sha256 hash;
  file.size = 0;
  std::unique_ptr<char[]> buffer(new char[64 * 1024]);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), 64 * 1024);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + SystemError();
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    hash.Update(buffer.get(), static_cast<std::size_t>(got));
    file.size += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  file.sha256 = ToHex(hash.Finish());
  return true;
}

// The company's files that exist now, in archive order, with the names
// they get in an archive (the work file's file part + extension).
std::vector<SourceFile> ExistingCompanyFiles(const std::string& work_file) {
  const std::string base = WorkFileBaseName(work_file);
  std::vector<SourceFile> found;
  for (const char* extension : kCompanyExtensions) {
    const std::string path = platform::ResolveName(work_file + extension);
    if (IsRegularFile(path)) found.push_back({path, base + extension});
  }
  return found;
}

std::string FederalTablePath(const std::string& requested) {
  return requested.empty() ? DefaultFederalTablePath() : requested;
}

// KELB3.FT2, beside the federal table.
std::string FederalCompanionPath(const std::string& federal) {
  return DirectoryOf(federal) + "/" + kFederalCompanionName;
}

// The shared federal files that exist, with their archive names.
void AddFederalFiles(const std::string& federal, std::vector<SourceFile>& sources) {
  if (IsRegularFile(federal)) sources.push_back({federal, kFederalTableName});
  const std::string companion = FederalCompanionPath(federal);
  if (IsRegularFile(companion)) sources.push_back({companion, kFederalCompanionName});
}

// Gives `from` the name `to` unless `to` exists. False with errno EEXIST
// when it does.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: look first (one operator,
  // one program, so nothing races us here).
  if (PathExists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Writes, reads back and names one archive. On failure removes what it wrote.
BackupResult WriteVerifiedArchive(const std::string& folder, const std::string& work_file,
                                  std::time_t when, const Manifest& manifest,
                                  const std::vector<SourceFile>& sources) {
  BackupResult result;
  result.manifest = manifest;
  std::error_code fs_error;
  fs::create_directories(folder, fs_error);
  if (fs_error || !fs::is_directory(folder)) {
    result.error = "cannot make the backup folder " + folder + ": " +
                   (fs_error ? fs_error.message() : std::string("not a folder"));
    return result;
  }
  const std::string final_name = ArchiveFileName(work_file, when);
  const std::string folder_slash = folder.back() == '/' ? folder : folder + "/";
  // The maker's id in the name tells a dead backup's leftover from a
  // running one's.
  common::RemoveDeadLeftovers(folder, kLeftoverPrefix);
  const std::string part_path =
      folder_slash + common::LeftoverPrefix(kLeftoverPrefix) + "-" + final_name + ".part";

  const int fd = ::open(part_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    result.error = "cannot write in " + folder + ": " + SystemError();
    return result;
  }
  const auto discard = [&](std::string why) {
    ::unlink(part_path.c_str());
    result.error = std::move(why);
    return result;
  };
  std::string error;
  bool written = ::fchmod(fd, 0600) == 0 && WriteArchive(fd, manifest, sources, error);
  if (written && ::fsync(fd) != 0) {
    error = "cannot write " + part_path + ": " + SystemError();
    written = false;
  }
  if (::close(fd) != 0 && written) {
    error = "cannot write " + part_path + ": " + SystemError();
    written = false;
  }
  if (!written)
    return discard(error.empty() ? "cannot write the archive: " + SystemError() : error);

  // Read back: every entry's checksum against the manifest it holds, and
  // that manifest against the one meant.
  std::optional<Manifest> read_back = ReadArchive(part_path, nullptr, error);
  if (!read_back) return discard("the archive did not read back correctly: " + error);
  if (*read_back != manifest) return discard("the archive read back holds another manifest");

  std::string final_path;
  for (int attempt = 1; attempt <= 99; ++attempt) {
    std::string name = final_name;
    if (attempt > 1)
      name.insert(name.size() - 7, "-" + std::to_string(attempt));  // before ".tar.gz"
    final_path = folder_slash + name;
    if (RenameNoReplace(part_path, final_path)) break;
    if (errno != EEXIST)
      return discard("cannot name the archive " + final_path + ": " + SystemError());
    final_path.clear();
  }
  if (final_path.empty()) return discard("too many archives of this second in " + folder);
  SyncDirectory(folder);

  struct stat info {};
  ::stat(final_path.c_str(), &info);
  result.ok = true;
  result.archive_path = final_path;
  result.archive_bytes = static_cast<std::uint64_t>(info.st_size);
  return result;
}

// Builds the manifest of the sources (read once to hash them) and writes
// the archive.
BackupResult ArchiveSources(const std::string& work_file, const std::string& folder,
                            const std::string& working_date, std::time_t when,
                            const std::vector<SourceFile>& sources) {
  Manifest manifest;
  manifest.work_file = work_file;
  manifest.employer = ReadEmployerName(platform::ResolveName(work_file + ".EMR"));
  manifest.created = LocalTimeText(when, "%Y-%m-%d %H:%M:%S");
  manifest.working_date = working_date;
  manifest.version = kProgramVersion;
  for (const SourceFile& source : sources) {
    ManifestFile file;
    file.name = source.name;
    std::string error;
    if (!HashFile(source.path, file, error)) {
      BackupResult failed;
      failed.error = error;
      return failed;
    }
    manifest.files.push_back(std::move(file));
  }
  std::string error;
  const std::optional<std::string> key = InstallationKey(error);
  if (!key) {
    BackupResult failed;
    failed.error = error;
    return failed;
  }
  SignManifest(manifest, *key);
  return WriteVerifiedArchive(folder, work_file, when, manifest, sources);
}

std::string InProgressRefusal(const std::string& work_file) {
  return "the last Prepare or Add & post of " + work_file +
         " was interrupted; start the payroll module once so it puts the data back, then try again";
}

// Where the restore writes: each file extracted beside the one it replaces
// under a temporary name, and later swapped in with the others as one set.
class Staging final : public EntrySink {
 public:
  struct Item {
    std::string archive_name;  // "" for a file in place that the restore removes
    std::string final_path;
    std::string staged_path;  // "" while not extracted
  };

  ~Staging() override {
    if (fd_ >= 0) ::close(fd_);
    RemoveStaged();
  }

  // Removes the files extracted so far.
  void RemoveStaged() {
    for (Item& item : items_) {
      if (!item.staged_path.empty()) ::unlink(item.staged_path.c_str());
      item.staged_path.clear();
    }
  }
  // The staged files now belong to the replaced set.
  void Release() {
    for (Item& item : items_) item.staged_path.clear();
  }

  // A file of the archive that goes to `final_path`; files not added are
  // read and checked but not written.
  void Add(const std::string& archive_name, const std::string& final_path) {
    items_.push_back({archive_name, final_path, ""});
  }
  // A file in place that the restore removes (kept aside until it is done).
  void AddStale(const std::string& path) { items_.push_back({"", path, ""}); }

  const std::vector<Item>& items() const { return items_; }

  bool Open(const ManifestFile& file, std::string& error) override {
    current_ = nullptr;
    for (Item& item : items_) {
      if (!item.archive_name.empty() && item.archive_name == file.name) current_ = &item;
    }
    if (current_ == nullptr) return true;
    current_->staged_path = common::StagedName(current_->final_path);
    ::unlink(current_->staged_path.c_str());  // left by a program that had our id
    fd_ = ::open(current_->staged_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error = "cannot write " + current_->staged_path + ": " + SystemError();
      current_->staged_path.clear();
      return false;
    }
    return true;
  }

  bool Write(const char* data, std::size_t length, std::string& error) override {
    if (current_ == nullptr) return true;
    while (length > 0) {
      const ssize_t put = ::write(fd_, data, length);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        error = "cannot write " + current_->staged_path + ": " + SystemError();
        return false;
      }
      data += put;
      length -= static_cast<std::size_t>(put);
    }
    return true;
  }

  bool Close(std::string& error) override {
    if (current_ == nullptr) return true;
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
      error = "cannot write " + current_->staged_path + ": " + SystemError();
      return false;
    }
    return true;
  }

  // The set to swap in: every extracted file, and the stale ones removed.
  std::vector<common::SetFile> Set() const {
    std::vector<common::SetFile> set;
    for (const Item& item : items_) {
      if (!item.archive_name.empty() && item.staged_path.empty()) continue;  // not restored
      set.push_back({item.final_path, item.staged_path});
    }
    return set;
  }

 private:
  std::vector<Item> items_;
  Item* current_ = nullptr;
  int fd_ = -1;
};

}  // namespace

std::string DefaultBackupFolder() { return platform::ProgramDirectory() + kBackupFolderName; }

std::string DefaultFederalTablePath() {
  return platform::ResolveName(platform::ProgramDirectory() + kFederalTableName);
}

std::string ArchiveFileName(std::string_view work_file, std::time_t when) {
  return WorkFileBaseName(work_file) + LocalTimeText(when, "-%Y%m%d-%H%M%S") + ".tar.gz";
}

bool InProgressMarkerExists(const std::string& work_file) {
  return PathExists(platform::ResolveName(work_file + kInProgressExtension));
}

std::string ReadEmployerName(const std::string& employer_path) {
  const int fd = ::open(employer_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  unsigned char bytes[kEmployerNameMax + 1] = {};
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, kEmployerRecordLength);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof bytes) || bytes[0] > kEmployerNameMax) return {};
  std::string name;
  for (int i = 1; i <= bytes[0]; ++i) {
    name.push_back(bytes[i] >= ' ' && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '?');
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

BackupResult BackupCompany(const BackupRequest& request) {
  BackupResult result;
  common::RecoverInterruptedReplace(request.work_file);
  if (InProgressMarkerExists(request.work_file)) {
    result.error = InProgressRefusal(request.work_file);
    return result;
  }
  if (!IsPlainMemberName(WorkFileBaseName(request.work_file))) {
    result.error = "\"" + request.work_file + "\" is not a work-file name";
    return result;
  }
  std::vector<SourceFile> sources = ExistingCompanyFiles(request.work_file);
  if (sources.empty()) {
    result.error = "no files of company " + request.work_file + " were found";
    return result;
  }
  AddFederalFiles(FederalTablePath(request.federal_table), sources);
  const std::time_t when = request.when != 0 ? request.when : std::time(nullptr);
  return ArchiveSources(request.work_file, request.folder, request.working_date, when, sources);
}

std::optional<Manifest> VerifyArchive(const std::string& archive_path, std::string& error,
                                      Origin* origin) {
  std::optional<Manifest> manifest = ReadArchive(archive_path, nullptr, error, true);
  if (!manifest || origin == nullptr) return manifest;
  const std::optional<std::string> key = InstallationKey(error);
  if (!key) return std::nullopt;
  *origin = ManifestOrigin(*manifest, *key);
  return manifest;
}

RestoreResult RestoreCompany(const RestoreRequest& request) {
  RestoreResult result;
  const std::string& target = request.work_file;
  const std::string target_base = WorkFileBaseName(target);
  if (!IsPlainMemberName(target_base)) {
    result.error = "\"" + target + "\" is not a work-file name";
    return result;
  }
  common::RecoverInterruptedReplace(target);
  if (InProgressMarkerExists(target)) {
    result.error = InProgressRefusal(target);
    return result;
  }

  // 2. The whole archive checked before anything is touched.
  std::string error;
  std::optional<Manifest> manifest = ReadArchive(request.archive_path, nullptr, error, true);
  if (!manifest) {
    result.error = error;
    return result;
  }
  result.manifest = *manifest;
  const std::optional<std::string> key = InstallationKey(error);
  if (!key) {
    result.error = error;
    return result;
  }
  result.origin = ManifestOrigin(*manifest, *key);
  if (result.origin == Origin::kAltered) {
    result.error = "the archive was " + OriginText(result.origin);
    return result;
  }
  if (result.origin != Origin::kThisInstallation && !request.accept_foreign) {
    result.error =
        "the archive is " + OriginText(result.origin) + "; restoring it needs the master password";
    return result;
  }
  const std::string archive_base = WorkFileBaseName(manifest->work_file);
  if (const std::string refusal = CompanionSizeRefusal(*manifest); !refusal.empty()) {
    result.error = refusal;
    return result;
  }

  const std::string federal = FederalTablePath(request.federal_table);
  common::RecoverInterruptedReplaceIn(DirectoryOf(federal));
  const std::string federal_companion = FederalCompanionPath(federal);
  const std::string company_dir = DirectoryOf(platform::ResolveName(target + ".EMR"));
  if (!fs::is_directory(company_dir)) {
    result.error = "the folder " + company_dir + " does not exist";
    return result;
  }

  // Which file goes where.
  Staging staging;
  std::vector<std::string> company_paths;
  for (const ManifestFile& file : manifest->files) {
    if (EqualNoCase(file.name, kFederalTableName)) {
      result.federal_table_restored =
          EqualNoCase(target, manifest->work_file) || !PathExists(federal);
      if (result.federal_table_restored) staging.Add(file.name, federal);
      continue;
    }
    if (EqualNoCase(file.name, kFederalCompanionName)) {
      // It goes with KELB3.FTX, and in where there is none.
      result.federal_companion_restored = EqualNoCase(target, manifest->work_file) ||
                                          !PathExists(federal) || !PathExists(federal_companion);
      if (result.federal_companion_restored) staging.Add(file.name, federal_companion);
      continue;
    }
    const std::string extension = file.name.substr(archive_base.size());
    const std::string path = platform::ResolveName(target + extension);
    staging.Add(file.name, path);
    company_paths.push_back(path);
  }
  bool has_current_files = (result.federal_table_restored && PathExists(federal)) ||
                           (result.federal_companion_restored && PathExists(federal_companion));
  for (const char* extension : kCompanyExtensions) {
    const std::string path = platform::ResolveName(target + extension);
    if (!PathExists(path)) continue;
    has_current_files = true;
    if (std::find(company_paths.begin(), company_paths.end(), path) == company_paths.end()) {
      staging.AddStale(path);
    }
  }

  // The disk must hold the restored files beside the current ones and the
  // safety backup of those (at most their size, as it is compressed).
  std::uint64_t restoring = 0;
  for (const ManifestFile& file : manifest->files) restoring += file.size;
  std::uint64_t current_bytes = 0;
  for (const SourceFile& file : ExistingCompanyFiles(target)) current_bytes += FileSize(file.path);
  if (IsRegularFile(federal)) current_bytes += FileSize(federal);
  const std::uint64_t needed =
      restoring + (has_current_files ? current_bytes + kArchiveSlackBytes : 0);
  const std::optional<std::uint64_t> free_bytes = platform::FreeBytes(company_dir);
  if (free_bytes && *free_bytes < needed) {
    result.error = "the disk of " + company_dir + " has room for " + std::to_string(*free_bytes) +
                   " bytes; the restore and the backup of the files in place need " +
                   std::to_string(needed);
    return result;
  }

  // 3. The files in place backed up first.
  if (has_current_files) {
    std::vector<SourceFile> current = ExistingCompanyFiles(target);
    AddFederalFiles(federal, current);
    const BackupResult saved = ArchiveSources(target, request.backup_folder, request.working_date,
                                              std::time(nullptr), current);
    if (!saved.ok) {
      result.error = "cannot back up the current files first: " + saved.error;
      return result;
    }
    result.saved_archive = saved.archive_path;
  }

  // 4. Extract beside the files they replace, every checksum checked again
  // against the manifest judged above (an archive swapped since then is
  // refused, its files thrown away).
  const std::optional<Manifest> extracted =
      ReadArchive(request.archive_path, &staging, error, true);
  if (!extracted || *extracted != *manifest) {
    result.error = extracted ? "the archive changed while it was being restored" : error;
    return result;
  }

  // 5. Into place as one set: a program killed on the way is finished by
  // the next one that opens the company.
  const std::vector<common::SetFile> set = staging.Set();
  common::ReplaceHooks hooks;
  hooks.before_move = request.before_move;
  hooks.stop_after_steps = request.stop_after_steps;
  staging.Release();
  if (!common::ReplaceFileSet(company_dir, set, error, hooks)) {
    result.error = error;
    return result;
  }
  for (const common::SetFile& file : set) {
    if (!file.staged.empty()) result.placed.push_back(file.target);
  }
  result.ok = true;
  return result;
}

}  // namespace backup
