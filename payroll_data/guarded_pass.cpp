#include "payroll_data/guarded_pass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

const char* MarkerExtension(PassKind kind) {
  return kind == PassKind::kPrepare ? kPrepareMarkerExtension : kPostingMarkerExtension;
}

// The command a pass marker names; false for a damaged marker.
bool KindNamed(std::string_view name, PassKind& kind) {
  if (name == kPrepareName) {
    kind = PassKind::kPrepare;
  } else if (name == kPostingName) {
    kind = PassKind::kPosting;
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
  return kind == PassKind::kPrepare ? kPrepareName : kPostingName;
}

GuardedPass::GuardedPass(std::string_view work_file, PassKind kind, std::string_view working_date,
                         store::DataFile& data)
    : work_file_(work_file), kind_(kind), working_date_(working_date) {
  held_.emplace();
  std::vector<std::string> pass_lines = {PassCommandName(kind), working_date_};
  if (std::optional<std::string> before =
          ReadMarkerLine(work_file_, MarkerExtension(kind), std::string::npos)) {
    pass_lines.push_back(*before);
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
  WriteMarkerFile(work_file_, MarkerExtension(kind_), {working_date_});
  // The pass marker goes first: a copy without it is known to be stale.
  RemoveMarkerFile(work_file_, kPassMarkerExtension);
  ::unlink(CopyPath(work_file_).c_str());
  ::unlink(CompanionCopyPath(work_file_).c_str());
  held_.reset();
}

bool RecoverInterruptedPass(std::string_view work_file) {
  const std::string data_path = DataPath(work_file);
  const std::string copy_path = CopyPath(work_file);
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
    if (kind_known) {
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
