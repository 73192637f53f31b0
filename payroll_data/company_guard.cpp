#include "payroll_data/company_guard.h"

#include <cerrno>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "common/workfile.h"
#include "payroll_data/guarded_pass.h"
#include "payroll_data/index_rebuild.h"
#include "payroll_data/marker_file.h"
#include "platform/console.h"
#include "platform/os.h"

namespace payroll {
namespace {

using platform::FileLock;
using platform::LockKind;
using platform::LockOutcome;

// A reader may go on without the lock where the lock file cannot be made:
// a folder it may not write to is one no program of this user changes.
bool ReaderMayGoOnUnlocked(CompanyAccess access, int error) {
  return access == CompanyAccess::kRead && (error == EACCES || error == EROFS || error == EPERM);
}

std::string CannotLockText(std::string_view work_file, int error) {
  std::string text = "Company " + std::string(work_file) + " cannot be locked (" +
                     CompanyLockName(work_file) + ")";
  const std::string reason = platform::ErrorText(platform::PcErrorFromErrno(error));
  if (!reason.empty()) text += ": " + reason;
  return text;
}

LockOutcome TakeLock(FileLock& lock, std::string_view work_file, LockKind kind) {
  return lock.TryLock(platform::ResolveName(CompanyLockName(work_file)), kind);
}

constexpr int kBoxLeft = 9;
constexpr int kBoxRight = 72;
constexpr int kBoxTop = 7;
constexpr std::size_t kBoxWidth = kBoxRight - kBoxLeft - 5;

// A box of paragraphs (wrapped, a blank line between them) and a last line;
// waits for a key and puts the screen back. Returns the key.
platform::Key TellInBox(const std::vector<std::string>& paragraphs, const std::string& last) {
  std::vector<std::string> lines = {""};
  for (const std::string& paragraph : paragraphs) {
    for (std::string& line : screen::WrapText(paragraph, kBoxWidth)) lines.push_back(std::move(line));
    lines.push_back("");
  }
  lines.push_back(last);
  const std::uint8_t help = common::Colors().Help();
  const int bottom = kBoxTop + static_cast<int>(lines.size()) + 1;
  screen::OpenWindow(kBoxLeft, kBoxTop, kBoxRight, bottom, true, true, true, help, help, help, "");
  int row = kBoxTop + 1;
  for (const std::string& line : lines) screen::WriteAt(kBoxLeft + 3, row++, line, help);
  screen::HideCursor();
  platform::Present();
  screen::ErrorTone();
  const platform::Key key = screen::ReadKey();
  screen::EraseTopWindow();
  return key;
}

void TellInUse(std::string_view work_file) {
  TellInBox({CompanyInUseText(work_file) + "."}, "Press Any Key to Continue");
}

}  // namespace

std::string CompanyLockName(std::string_view work_file) {
  return MarkerFileName(work_file, kCompanyLockExtension);
}

std::string CompanyInUseText(std::string_view work_file) {
  return "Company " + std::string(work_file) + " is in use by another program";
}

std::string InterruptedPassText(std::string_view work_file) {
  return "the last Prepare or Add & post of " + std::string(work_file) +
         " was interrupted: start KELBWORK to put it back";
}

bool PassWasInterrupted(std::string_view work_file) {
  return common::SystemFileExists(MarkerFileName(work_file, kPassMarkerExtension));
}

CompanyGuard GuardCompany(std::string_view work_file, CompanyAccess access,
                          DamageCheck damage_check) {
  CompanyGuard guard;
  const LockKind kind = access == CompanyAccess::kWrite ? LockKind::kExclusive : LockKind::kShared;
  const LockOutcome outcome = TakeLock(guard.lock, work_file, kind);
  if (outcome == LockOutcome::kBusy) {
    guard.problem = CompanyInUseText(work_file);
    return guard;
  }
  if (outcome == LockOutcome::kFailed && !ReaderMayGoOnUnlocked(access, guard.lock.error())) {
    guard.problem = CannotLockText(work_file, guard.lock.error());
    return guard;
  }
  if (PassWasInterrupted(work_file)) {
    guard.problem = InterruptedPassText(work_file);
    guard.lock.Release();
    return guard;
  }
  if (damage_check == DamageCheck::kCheck) {
    const CompanyDamage damage = CheckCompanyDamage(work_file);
    if (damage.found()) {
      guard.problem = damage.problem;
      guard.damaged = true;
    }
  }
  return guard;
}

bool AskRebuildAfterDamage(const CompanyDamage& damage) {
  std::vector<std::string> paragraphs = {damage.problem + "."};
  if (damage.unreadable > 0) {
    paragraphs.push_back(std::to_string(damage.unreadable) +
                         (damage.unreadable == 1 ? " employee" : " employees") +
                         " named in the indexes cannot be read from the data file.");
  }
  if (damage.store_refuses) {
    paragraphs.push_back(
        "The indexes cannot be rebuilt from this data file: restore the company from a backup.");
    TellInBox(paragraphs, "Press Any Key to Continue");
    return false;
  }
  if (damage.part == CompanyDamage::Part::kDataFile) {
    paragraphs.push_back("The data file itself is left as it is.");
  }
  const platform::Key key = TellInBox(paragraphs, "Rebuild the indexes from the data file? (Y/N)");
  return key.ch == 'Y' || key.ch == 'y';
}

std::optional<FileLock> GuardCompanyOnScreen(std::string_view work_file, CompanyAccess access,
                                             DamageCheck damage_check) {
  FileLock lock;
  const bool interrupted = PassWasInterrupted(work_file);
  // Putting a pass back needs the exclusive lock, whatever the program does after.
  const bool exclusive = access == CompanyAccess::kWrite || interrupted;
  const LockOutcome outcome =
      TakeLock(lock, work_file, exclusive ? LockKind::kExclusive : LockKind::kShared);
  if (outcome == LockOutcome::kBusy) {
    TellInUse(work_file);
    return std::nullopt;
  }
  if (outcome == LockOutcome::kFailed &&
      (exclusive || !ReaderMayGoOnUnlocked(access, lock.error()))) {
    TellInBox({CannotLockText(work_file, lock.error()) + "."}, "Press Any Key to Continue");
    return std::nullopt;
  }
  if (interrupted) RecoverInterruptedPass(work_file);
  if (access == CompanyAccess::kRead && lock.held()) lock.TryChange(LockKind::kShared);
  if (damage_check == DamageCheck::kSkip) return lock;

  const CompanyDamage damage = CheckCompanyDamage(work_file);
  if (!damage.found()) return lock;
  if (damage.part == CompanyDamage::Part::kDataFile) {
    // Rebuilding the indexes would not mend the data file; KELBEDIT's
    // Utility/Index still offers it, with this warning.
    TellInBox({damage.problem + ".",
               "Restore the company from a backup, or rebuild its indexes with the data edit "
               "module's Utility, Index."},
              "Press Any Key to Continue");
    return std::nullopt;
  }
  if (damage.part == CompanyDamage::Part::kTable) {
    TellInBox({damage.problem + ".",
               "Restore the company from a backup, or enter the table again with the data "
               "edit module."},
              "Press Any Key to Continue");
    return std::nullopt;
  }
  if (!AskRebuildAfterDamage(damage)) return std::nullopt;
  if (lock.held() && lock.TryChange(LockKind::kExclusive) != LockOutcome::kHeld) {
    TellInUse(work_file);
    return std::nullopt;
  }
  const RebuildResult rebuilt = RebuildEmployeeIndexes(std::string(work_file));
  const CompanyDamage after = CheckCompanyDamage(work_file);
  if (!rebuilt.done || after.found()) {
    TellInBox({rebuilt.done ? after.problem + "." : "The indexes could not be rebuilt."},
              "Press Any Key to Continue");
    return std::nullopt;
  }
  if (access == CompanyAccess::kRead && lock.held()) lock.TryChange(LockKind::kShared);
  return lock;
}

}  // namespace payroll
