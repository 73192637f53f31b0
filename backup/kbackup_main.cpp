// KBACKUP, the backup and restore module. KELB3 starts it with the launch
// code followed by "A" (backup) or "B" (restore); the batch forms
// (--backup, --verify, --restore) run without a screen for scheduled jobs.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "backup/company_backup.h"
#include "backup/kbackup.h"
#include "common/colors.h"
#include "common/date.h"
#include "common/launch_code.h"
#include "common/master_password.h"
#include "common/store/fatal.h"
#include "common/workfile.h"
#include "payroll_data/company_guard.h"
#include "platform/console.h"
#include "platform/os.h"

namespace {

// The batch forms under the company's lock: a backup reads the company
// (shared) and refuses an interrupted pass or, unless "--force" is given, a
// damaged company, so a nightly job never rotates good backups out for bad
// ones; a restore replaces the company (exclusive) and skips the damage
// check, since mending a damaged company is what it is for.
int RunGuardedBatch(int argc, char** argv, const std::string& typed_in) {
  std::vector<const char*> args;
  bool force = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string_view(argv[i]) == "--force") {
      force = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  const std::string_view command = args.size() > 1 ? args[1] : "";
  // The names after the command, without its options (--accept-foreign).
  std::vector<const char*> names;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (!std::string_view(args[i]).starts_with("--")) names.push_back(args[i]);
  }
  std::optional<payroll::CompanyGuard> guard;
  if (command == "--backup" && names.size() == 2) {
    guard = payroll::GuardCompany(names[0], payroll::CompanyAccess::kRead);
    if (guard->damaged && force) {
      std::cerr << "KBACKUP: " << guard->problem << "; backed up as it is (--force)\n";
      guard->problem.clear();
    }
  } else if (command == "--restore" && (names.size() == 2 || names.size() == 3)) {
    guard =
        payroll::GuardCompany(names[1], payroll::CompanyAccess::kWrite, payroll::DamageCheck::kSkip);
  }
  if (guard && !guard->ok()) {
    std::cerr << "KBACKUP: " << guard->problem
              << (guard->damaged ? "; nothing backed up (--force backs it up as it is)" : "")
              << '\n';
    return 1;
  }
  return backup::RunBatch(static_cast<int>(args.size()), args.data(), std::cout, std::cerr,
                          typed_in);
}

}  // namespace

int main(int argc, char** argv) {
  // Names typed on the command line are meant from here, not from KELB3_HOME.
  std::error_code no_folder;
  const std::string typed_in = std::filesystem::current_path(no_folder).string();
  if (!platform::EnterHomeDirectory()) {
    std::cerr << "KBACKUP: cannot enter the folder KELB3_HOME names.\n";
    return 1;
  }
  if (backup::IsBatchCommand(argc, argv)) {
    store::UseBatchFatalReport("KBACKUP");
    return RunGuardedBatch(argc, argv, typed_in);
  }
  const char letter = backup::LaunchLetter(argc, argv);
  if (letter == 0) {
    std::cout << common::kLaunchRefusalLine << '\n';
    return 0;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "KBACKUP: no usable terminal; run it in a terminal of at least 80 x 25.\n";
    return 0;
  }
  platform::InstallBackend(std::move(terminal));
  common::LoadColorScheme(platform::DisplayKind());
  common::ReadWorkingDate();
  common::ReadWorkFileName();
  // The company stays locked while the module runs: shared for a backup,
  // which also meets the guard's damage check; exclusive for a restore,
  // which replaces the files and so skips it. The guard has told the
  // operator why when it refuses.
  const std::optional<platform::FileLock> lock = payroll::GuardCompanyOnScreen(
      common::WorkFileName(),
      letter == 'A' ? payroll::CompanyAccess::kRead : payroll::CompanyAccess::kWrite,
      letter == 'A' ? payroll::DamageCheck::kCheck : payroll::DamageCheck::kSkip);
  if (!lock) {
    platform::ClearScreen(7);
    platform::RestoreTerminal();
    return 1;
  }
  backup::ScreenSetup setup;
  setup.work_file = common::WorkFileName();
  setup.backup_folder = backup::DefaultBackupFolder();
  setup.federal_table = backup::DefaultFederalTablePath();
  setup.working_date = common::WorkingDate();
  setup.settings_file = platform::ProgramDirectory() + common::kSettingsFileName;
  const int exit_code =
      letter == 'A' ? backup::RunBackupScreen(setup) : backup::RunRestoreScreen(setup);
  platform::ClearScreen(7);
  platform::RestoreTerminal();
  return exit_code;
}
