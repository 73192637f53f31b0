// KBACKUP: the backup ("A") and restore ("B") screens KELB3 starts with the
// launch code, and the batch forms for scheduled jobs and scripts. The
// screens run on whatever console backend is installed, so they are tested
// with scripted keys.
#ifndef BACKUP_KBACKUP_H_
#define BACKUP_KBACKUP_H_

#include <ostream>
#include <string>
#include <vector>

#include "common/screen/text.h"

namespace backup {

// 'A' or 'B' when the first parameter is the launch code followed by that
// letter (also accepted as two parameters, code then letter); 0 otherwise.
char LaunchLetter(int argc, const char* const* argv);

// True when the first parameter starts with "--": the batch forms
//   --backup W DIR             back up company W into DIR
//   --verify ARCHIVE           check every file of an archive, print its manifest
//   --restore ARCHIVE W [DIR]  restore as company W; the files in place are
//                              backed up into DIR first (default: BACKUP)
// --verify and --restore take --accept-foreign, which accepts an archive
// signed by another installation or not signed.
bool IsBatchCommand(int argc, const char* const* argv);

// Runs a batch form: 0 on success (one line on `out`), 1 on failure with one
// line on `err`, 2 for a usage error. ARCHIVE and DIR names that are not
// absolute are taken from `typed_in`, the folder the command was typed in
// ("" leaves them as they are); W is a company name of the system's folder.
int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             const std::string& typed_in = {});

// What the screens work on; main fills it from KELB3.FIL, KELB3.TDY and the
// program's folder.
struct ScreenSetup {
  std::string work_file;
  std::string backup_folder;
  std::string federal_table;
  std::string working_date;
  std::string settings_file;  // KELB3.CFG, for the master password
};

// "A": shows the company, lets the operator change the backup folder (Esc
// leaves), backs up and shows "Backup complete" with the archive's path and
// size, or why it failed. Returns the exit code (always 0).
int RunBackupScreen(const ScreenSetup& setup);

// "B": the file picker on the backup folder (mask "*.tar.gz"); the picked
// archive is checked whole and refused with the reason, or its manifest is
// shown with whose signature it carries; the operator may change the work
// file to restore as, must give the master password when the archive is not
// signed by this installation, and must type "YES"; then RestoreCompany and
// its outcome. Returns the exit code (always 0).
int RunRestoreScreen(const ScreenSetup& setup);

// Text cut into lines at blanks (the screen kit's).
using screen::WrapText;

}  // namespace backup

#endif  // BACKUP_KBACKUP_H_
