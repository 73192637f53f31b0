#include "payroll_data/guarded_pass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/marker_file.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"

namespace payroll {
namespace {

constexpr char kPrepareName[] = "Prepare";
constexpr char kPostingName[] = "Add & post";
constexpr char kHoursImportName[] = "Hours import";

// The command's own marker; nullptr for a command that keeps none.
const char* MarkerExtension(PassKind kind) {
  switch (kind) {
    case PassKind::kPrepare:
      return kPrepareMarkerExtension;
    case PassKind::kPosting:
      return kPostingMarkerExtension;
    case PassKind::kHoursImport:
      break;
  }
  return nullptr;
}

// The command a pass marker names; false for a damaged marker.
bool KindNamed(std::string_view name, PassKind& kind) {
  if (name == kPrepareName) {
    kind = PassKind::kPrepare;
  } else if (name == kPostingName) {
    kind = PassKind::kPosting;
  } else if (name == kHoursImportName) {
    kind = PassKind::kHoursImport;
  } else {
    return false;
  }
  return true;
}

std::string DataPath(std::string_view work_file) {
  return platform::ResolveName(payroll::EmployeeDataName(work_file));
}

std::string CopyPath(std::string_view work_file) {
  return platform::ResolveName(MarkerFileName(work_file, kSafetyCopyExtension));
}

std::string NewPath(std::string_view work_file) {
  return platform::ResolveName(MarkerFileName(work_file, kNewDataExtension));
}

std::string CompanionPath(std::string_view work_file) {
  return platform::ResolveName(MarkerFileName(work_file, kEmployeeCompanionExtension));
}

std::string CompanionCopyPath(std::string_view work_file) {
  return platform::ResolveName(MarkerFileName(work_file, kCompanionCopyExtension));
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

[[noreturn]] void Stop(const std::string& path) {
  platform::RuntimeError(errno != 0 ? platform::PcErrorFromErrno(errno) : 5, path);
}

// Moves the safety copy back over the data file, durably.
void PutCopyBack(const std::string& copy, const std::string& data) {
  if (::rename(copy.c_str(), data.c_str()) != 0 || !platform::SyncDirectoryOf(data)) Stop(data);
}

// A start that failed after the data file was moved aside: everything back
// as it was, then the report.
[[noreturn]] void Abandon(std::string_view work_file, const std::string& copy,
                          const std::string& data) {
  const int failure = errno;
  if (Exists(copy)) PutCopyBack(copy, data);
  RemoveMarkerFile(work_file, kPassMarkerExtension);
  errno = failure;
  Stop(data);
}

// The box that tells the operator about the interrupted pass; stays up
// while the data file is put back.
void OpenInterruptedBox(const std::string& command) {
  constexpr int kLeft = 11;
  constexpr int kRight = 70;
  constexpr int kTop = 8;
  const std::vector<std::string> lines = {
      "",
      "The last " + command + " was interrupted before it finished.",
      "The employee data file is being put back as it was",
      "before it. Run " + command + " again.",
      "",
      "Press Any Key to Continue",
  };
  const std::uint8_t help = common::Colors().Help();
  const int bottom = kTop + static_cast<int>(lines.size()) + 1;
  screen::OpenWindow(kLeft, kTop, kRight, bottom, true, true, true, help, help, help, "");
  int row = kTop + 1;
  for (const std::string& line : lines) screen::WriteAt(kLeft + 3, row++, line, help);
  screen::HideCursor();
  platform::Present();
}

}  // namespace

const char* PassCommandName(PassKind kind) {
  switch (kind) {
    case PassKind::kPrepare:
      return kPrepareName;
    case PassKind::kPosting:
      return kPostingName;
    case PassKind::kHoursImport:
      break;
  }
  return kHoursImportName;
}

GuardedPass::GuardedPass(std::string_view work_file, PassKind kind, std::string_view working_date,
                         store::DataFile& data)
    : work_file_(work_file), kind_(kind), working_date_(working_date) {
  held_.emplace();
  std::vector<std::string> pass_lines = {PassCommandName(kind), working_date_};
  if (MarkerExtension(kind) != nullptr) {
    if (std::optional<std::string> before =
            ReadMarkerLine(work_file_, MarkerExtension(kind), std::string::npos)) {
      pass_lines.push_back(*before);
    }
  }
  const std::string data_path = DataPath(work_file_);
  const std::string copy_path = CopyPath(work_file_);
  const int record_length = data.record_length;
  store::CloseFile(data);

  // A copy left over from an earlier pass is stale: it goes before the
  // marker says the copy is complete.
  if (::unlink(copy_path.c_str()) != 0 && errno != ENOENT) Stop(copy_path);
  // The companion's copy is whole and on disk before the marker names the
  // pass, so a recovery never puts back half of it.
  const std::string companion_copy = CompanionCopyPath(work_file_);
  if (::unlink(companion_copy.c_str()) != 0 && errno != ENOENT) Stop(companion_copy);
  const std::string companion = CompanionPath(work_file_);
  if (Exists(companion)) {
    errno = 0;
    if (!platform::CopyFileContents(companion, companion_copy) ||
        !platform::SyncFile(companion_copy) || !platform::SyncDirectoryOf(companion_copy)) {
      ::unlink(companion_copy.c_str());
      Stop(companion_copy);
    }
  }
  WriteMarkerFile(work_file_, kPassMarkerExtension, pass_lines);

  // Moving the file aside keeps its bytes where they already are on disk;
  // only what was written since its last sync has to reach the disk now.
  errno = 0;
  if (::rename(data_path.c_str(), copy_path.c_str()) != 0)
    Abandon(work_file_, copy_path, data_path);
  if (!platform::SyncFile(copy_path) || !platform::SyncDirectoryOf(copy_path) ||
      !platform::CopyFileContents(copy_path, data_path)) {
    Abandon(work_file_, copy_path, data_path);
  }
  store::OpenFile(data, payroll::EmployeeDataName(work_file_), record_length);
  if (!store::StoreOk) Abandon(work_file_, copy_path, data_path);
}

void GuardedPass::Finish(store::DataFile& data, store::DataFile* companion) {
  store::FlushFile(data);
  if (companion != nullptr) store::FlushFile(*companion);
  if (MarkerExtension(kind_) != nullptr) {
    WriteMarkerFile(work_file_, MarkerExtension(kind_), {working_date_});
  }
  // The pass marker goes first: a copy without it is known to be stale.
  RemoveMarkerFile(work_file_, kPassMarkerExtension);
  ::unlink(CopyPath(work_file_).c_str());
  ::unlink(CompanionCopyPath(work_file_).c_str());
  held_.reset();
}

// Records read and written at a time by RewriteEmployeeData: under a
// megabyte.
constexpr std::size_t kRewriteChunkRecords = 1024;

int RewriteEmployeeData(std::string_view work_file, PassKind kind, std::string_view working_date,
                        const RecordChange& change) {
  const platform::TerminatingSignalsHeld held;
  const std::string data_path = DataPath(work_file);
  const std::string copy_path = CopyPath(work_file);
  const std::string new_path = NewPath(work_file);

  // The store's free list says which records are free; a record off it with
  // a status other than 0 is deleted too (as ScanEmployees reads them).
  std::vector<bool> is_free;
  {
    store::DataFile data;
    store::OpenFileReadOnly(data, EmployeeDataName(work_file), kEmployeeRecordLength);
    if (!store::StoreOk) Stop(data_path);
    is_free.resize(static_cast<std::size_t>(store::FileRecCount(data)));
    for (std::size_t n = 1; n < is_free.size(); ++n) {
      is_free[n] = store::IsFreeRecord(data, static_cast<std::int32_t>(n));
    }
    store::CloseFile(data);
  }

  std::vector<std::string> pass_lines = {PassCommandName(kind), std::string(working_date)};
  if (std::optional<std::string> before =
          ReadMarkerLine(work_file, MarkerExtension(kind), std::string::npos)) {
    pass_lines.push_back(*before);
  }
  // Leftovers of an earlier pass are stale once the recovery has run.
  errno = 0;
  if (::unlink(copy_path.c_str()) != 0 && errno != ENOENT) Stop(copy_path);
  if (::unlink(new_path.c_str()) != 0 && errno != ENOENT) Stop(new_path);
  WriteMarkerFile(work_file, kPassMarkerExtension, pass_lines);

  // Before the rename nothing but the new file and the marker has changed.
  const auto give_up = [&](const std::string& path) {
    const int failure = errno;
    ::unlink(new_path.c_str());
    RemoveMarkerFile(work_file, kPassMarkerExtension);
    errno = failure;
    Stop(path);
  };
  int in_use = 0;
  {
    errno = 0;
    std::ifstream in(data_path, std::ios::binary);
    if (!in) give_up(data_path);
    std::ofstream out(new_path, std::ios::binary | std::ios::trunc);
    if (!out) give_up(new_path);
    std::vector<char> chunk(kRewriteChunkRecords * kEmployeeRecordLength);
    std::size_t record_number = 0;
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const std::size_t got = static_cast<std::size_t>(in.gcount());
      for (std::size_t at = 0; at + kEmployeeRecordLength <= got;
           at += kEmployeeRecordLength, ++record_number) {
        if (record_number == 0 || record_number >= is_free.size() || is_free[record_number]) {
          continue;
        }
        EmployeeRecord record;
        std::memcpy(&record, chunk.data() + at, sizeof record);
        if (record.Status != 0) continue;
        change(record);
        std::memcpy(chunk.data() + at, &record, sizeof record);
        ++in_use;
      }
      // A torn last record is copied as it stands, as the store leaves it.
      if (got % kEmployeeRecordLength != 0) ++record_number;
      out.write(chunk.data(), static_cast<std::streamsize>(got));
    }
    if (in.bad()) give_up(data_path);
    out.close();
    if (!out) give_up(new_path);
  }
  std::error_code error;
  std::filesystem::permissions(new_path, std::filesystem::status(data_path, error).permissions(),
                               error);
  if (!platform::SyncFile(new_path)) give_up(new_path);

  // The old file becomes the safety copy and the new one takes its name.
  if (::rename(data_path.c_str(), copy_path.c_str()) != 0) give_up(data_path);
  if (::rename(new_path.c_str(), data_path.c_str()) != 0) {
    const int failure = errno;
    PutCopyBack(copy_path, data_path);
    errno = failure;
    give_up(data_path);
  }
  if (!platform::SyncDirectoryOf(data_path)) Stop(data_path);
  WriteMarkerFile(work_file, MarkerExtension(kind), {std::string(working_date)});
  // The pass marker goes first: a copy without it is known to be stale.
  RemoveMarkerFile(work_file, kPassMarkerExtension);
  ::unlink(copy_path.c_str());
  return in_use;
}

bool RecoverInterruptedPass(std::string_view work_file) {
  const std::string data_path = DataPath(work_file);
  const std::string copy_path = CopyPath(work_file);
  // A new data file is never in use before it has taken the data file's
  // name, so one left behind is stale whatever else is there.
  const std::string new_path = NewPath(work_file);
  if (Exists(new_path)) ::unlink(new_path.c_str());
  const std::optional<std::vector<std::string>> pass_lines =
      ReadMarkerLines(work_file, kPassMarkerExtension);
  const std::string companion_copy = CompanionCopyPath(work_file);
  if (!pass_lines) {
    // Only a copy whose data file is there is surely stale.
    if (Exists(copy_path) && Exists(data_path)) ::unlink(copy_path.c_str());
    if (Exists(copy_path)) PutCopyBack(copy_path, data_path);
    // Without the marker the companion's copy was never (or no longer) needed.
    ::unlink(companion_copy.c_str());
    return false;
  }
  PassKind kind = PassKind::kPrepare;
  const bool kind_known = !pass_lines->empty() && KindNamed(pass_lines->front(), kind);
  OpenInterruptedBox(kind_known ? PassCommandName(kind) : "Prepare or Add & post");
  {
    const platform::TerminatingSignalsHeld held;
    errno = 0;
    if (Exists(copy_path)) PutCopyBack(copy_path, data_path);
    if (Exists(companion_copy)) PutCopyBack(companion_copy, CompanionPath(work_file));
    if (kind_known && MarkerExtension(kind) != nullptr) {
      // The command's marker goes back too: a marker that already names this
      // pass's date would otherwise make the rerun ask, or clear less.
      if (pass_lines->size() >= 3) {
        WriteMarkerFile(work_file, MarkerExtension(kind), {(*pass_lines)[2]});
      } else {
        RemoveMarkerFile(work_file, MarkerExtension(kind));
      }
    }
    RemoveMarkerFile(work_file, kPassMarkerExtension);
  }
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
  return true;
}

}  // namespace payroll
