// Backing up and restoring one company: its files (W + ".EMR", ".DAT",
// ".IXC", ".IXN", ".STX", ".LTX", ".MPD", ".ADD", ".DA2", ".EM2") and the
// shared federal table KELB3.FTX with its companion KELB3.FT2 (beside it),
// as one verified archive, and putting them back from one
// without risk to the files in place. The KBACKUP screens and its batch
// forms call these; they draw nothing.
#ifndef BACKUP_COMPANY_BACKUP_H_
#define BACKUP_COMPANY_BACKUP_H_

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/manifest.h"
#include "backup/signature.h"

namespace backup {

// Left by an interrupted Prepare or Add & post (W + ".PST") until the payroll
// module has put the data file back.
inline constexpr char kInProgressExtension[] = ".PST";
inline constexpr char kBackupFolderName[] = "BACKUP";

// ProgramDirectory() + "BACKUP".
std::string DefaultBackupFolder();
// ProgramDirectory() + "KELB3.FTX", resolved to a path on this machine.
std::string DefaultFederalTablePath();

// "DEMO-20261212-200000.tar.gz" for work file "C:\DATA\DEMO" at that local
// time.
std::string ArchiveFileName(std::string_view work_file, std::time_t when);

// True when the company's "in progress" marker exists.
bool InProgressMarkerExists(const std::string& work_file);

// The employer's name from record 1 of the employer file, read raw (a
// damaged or missing file gives ""); trailing blanks removed, unprintable
// characters shown as "?".
std::string ReadEmployerName(const std::string& employer_path);

struct BackupRequest {
  std::string work_file;      // the company, as the operator names it
  std::string folder;         // where the archive goes; made when missing
  std::string federal_table;  // path of KELB3.FTX; empty: DefaultFederalTablePath()
  std::string working_date;   // recorded in the manifest
  std::time_t when = 0;       // names the archive; 0: now
};

struct BackupResult {
  bool ok = false;
  std::string error;         // why it failed, one line
  std::string archive_path;  // set when ok
  std::uint64_t archive_bytes = 0;
  Manifest manifest;
};

// Writes the company's archive, its manifest signed with the installation's
// key, into the folder, mode 0600: first under a
// hidden temporary name, then read back and every checksum compared, then
// given its final name (never replacing an archive: a second one in the
// same second gets "-2", "-3", ... before ".tar.gz"). Refuses while the
// "in progress" marker exists and when no company file exists. On any
// failure nothing is left in the folder.
BackupResult BackupCompany(const BackupRequest& request);

// Reads the whole archive and checks every entry (ReadArchive). Writes
// nothing. With `origin`, also tells whose signature the manifest carries
// (the installation key is made when there is none).
std::optional<Manifest> VerifyArchive(const std::string& archive_path, std::string& error,
                                      Origin* origin = nullptr);

struct RestoreRequest {
  std::string archive_path;
  std::string work_file;      // the company to restore as; may differ from the archive's
  std::string backup_folder;  // where the current files are backed up first
  std::string federal_table;  // path of KELB3.FTX; empty: DefaultFederalTablePath()
  std::string working_date;   // for that backup's manifest
  // Called before each file is moved into place or aside; false makes that
  // move fail (for tests of the way back).
  std::function<bool(const std::string& final_path)> before_move;
  // Stops the swap after this many steps as if the program were killed
  // there (for tests of the recovery); -1: never.
  int stop_after_steps = -1;
  // An archive not signed by this installation is restored only when set
  // (the operator gave the master password or --accept-foreign).
  bool accept_foreign = false;
};

struct RestoreResult {
  bool ok = false;
  std::string error;  // why it failed, one line; the files in place are as they were
  Manifest manifest;
  Origin origin = Origin::kUnsigned;
  std::string saved_archive;  // the backup of the files that were in place; "" when none
  bool federal_table_restored = false;
  bool federal_companion_restored = false;  // KELB3.FT2
  std::vector<std::string> placed;  // paths written, in order
};

// Puts the archive's company in place under request.work_file:
//   1. refuses while the target's "in progress" marker exists;
//   2. reads the whole archive and checks every checksum, touching nothing;
//      refuses an archive whose signature does not match, and one signed by
//      another installation or not at all unless accept_foreign is set;
//   3. backs up the target's current files (BackupCompany) when there are any;
//   4. extracts each file beside the one it replaces under a temporary
//      name (common::StagedName), checking every checksum again;
//   5. only when all are extracted, swaps them in as one set
//      (common::ReplaceFileSet), the archive's W renamed to the target's; a
//      failed move puts every file back as it was, and a program killed
//      during the swap is finished by the next program that opens the
//      company.
// Before anything, an interrupted swap of the company is finished.
// The target's company files that the archive does not hold (a W.MPD made
// after the backup) are removed with the rest, so the company is exactly
// the archived one. KELB3.FTX is shared by every company: it is restored
// when the target is the archive's own work file or when there is none in
// place, and otherwise left as it is; KELB3.FT2 likewise, and also where
// there is none of it in place. A companion file of an implausible size
// (CompanionSizeRefusal) refuses the restore before anything is touched.
RestoreResult RestoreCompany(const RestoreRequest& request);

}  // namespace backup

#endif  // BACKUP_COMPANY_BACKUP_H_
