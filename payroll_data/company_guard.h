// What every program does before it works on a company's files: take the
// company lock, deal with an interrupted Prepare or Add & post, and check the
// files for damage. One call for the batch forms (GuardCompany), one for the
// screen programs (GuardCompanyOnScreen).
//
// The lock is an advisory flock on W + ".LCK" beside the company's files
// (made empty when missing, never removed, never backed up): programs that
// change the files hold it exclusive, those that only read hold it shared,
// and none waits for it. It is a file of its own so that it survives the
// data file being renamed over. An interrupted pass is put back only under
// the exclusive lock, so never under a pass that is still running.
#ifndef PAYROLL_DATA_COMPANY_GUARD_H_
#define PAYROLL_DATA_COMPANY_GUARD_H_

#include <optional>
#include <string>
#include <string_view>

#include "payroll_data/company_damage.h"
#include "platform/file_lock.h"

namespace payroll {

enum class CompanyAccess { kRead, kWrite };

inline constexpr char kCompanyLockExtension[] = "LCK";

// W + ".LCK", as a system name (not yet resolved).
std::string CompanyLockName(std::string_view work_file);

// "Company W is in use by another program"
std::string CompanyInUseText(std::string_view work_file);
// "the last Prepare or Add & post of W was interrupted: start KELBWORK to
// put it back"
std::string InterruptedPassText(std::string_view work_file);

// W + ".PST" is there: a Prepare or Add & post of W did not finish.
bool PassWasInterrupted(std::string_view work_file);

struct CompanyGuard {
  // Held (shared for kRead, exclusive for kWrite) for as long as the program
  // works on the company; released when the guard goes.
  platform::FileLock lock;
  // One line when the company must not be opened; empty otherwise.
  std::string problem;
  // The problem is damage the check found (KBACKUP --force may go on; the
  // lock is then still held).
  bool damaged = false;

  bool ok() const { return problem.empty(); }
};

enum class DamageCheck { kCheck, kSkip };

// For the batch forms: takes the lock without waiting, then refuses while
// W.PST marks an interrupted pass (InterruptedPassText; nothing is put
// back), then runs the damage check (company_damage.h) unless told to skip
// it. A company the lock is busy on gives CompanyInUseText; a lock file
// that cannot be made gives a line saying why (a reader of a folder it may
// not write to goes on without the lock). Never touches the screen.
CompanyGuard GuardCompany(std::string_view work_file, CompanyAccess access,
                          DamageCheck damage_check = DamageCheck::kCheck);

// For the screen programs: the same steps, each told on the screen. A busy
// lock shows CompanyInUseText in a box until a key; an interrupted pass is
// put back (RecoverInterruptedPass, its box) under the exclusive lock, taken
// for that while, when it is free; damage is shown with the choice of
// rebuilding the indexes (Y) or leaving (any other key), and the rebuild
// (under the exclusive lock) must leave the company sound. Returns the held
// lock, or nullopt when the program must leave the company alone (the
// screen is as it was).
std::optional<platform::FileLock> GuardCompanyOnScreen(
    std::string_view work_file, CompanyAccess access,
    DamageCheck damage_check = DamageCheck::kCheck);

// The damage box alone: the problem, how many employees cannot be read
// when the data file lost some, and "Rebuild the indexes from the data file?
// (Y/N)". True when the operator answered Y. A data file the store refuses
// gets no question: the box says to restore it, and the answer is false.
bool AskRebuildAfterDamage(const CompanyDamage& damage);

}  // namespace payroll

#endif  // PAYROLL_DATA_COMPANY_GUARD_H_
