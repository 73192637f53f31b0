// KBACKUP, the backup and restore module. KELB3 starts it with the launch
// code followed by "A" (backup) or "B" (restore); the batch forms
// (--backup, --verify, --restore) run without a screen for scheduled jobs.
#include <filesystem>
#include <iostream>
#include <memory>

#include "backup/company_backup.h"
#include "backup/kbackup.h"
#include "common/colors.h"
#include "common/date.h"
#include "common/launch_code.h"
#include "common/master_password.h"
#include "common/workfile.h"
#include "platform/console.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // Names typed on the command line are meant from here, not from KELB3_HOME.
  std::error_code no_folder;
  const std::string typed_in = std::filesystem::current_path(no_folder).string();
  if (!platform::EnterHomeDirectory()) {
    std::cerr << "KBACKUP: cannot enter the folder KELB3_HOME names.\n";
    return 1;
  }
  if (backup::IsBatchCommand(argc, argv))
    return backup::RunBatch(argc, argv, std::cout, std::cerr, typed_in);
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
