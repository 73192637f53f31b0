// KEXPORT's frame: the batch forms for scheduled jobs and the screen the
// control program starts with the launch code, on which the operator picks
// what to export and where. Runs on whatever console backend is installed.
#ifndef EXPORT_KEXPORT_H_
#define EXPORT_KEXPORT_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "export/tables.h"

namespace kexport {

inline constexpr char kUsageLine[] = "usage: KEXPORT --csv W DIR | KEXPORT --sqlite W FILE";

// Key values of the menu items.
inline constexpr int kCsvKey = 1;
inline constexpr int kSqliteKey = 2;
inline constexpr int kExitKey = 3;

// True when the command line is a batch form (its first argument starts
// with "--").
bool IsBatchCommand(int argc, const char* const* argv);

// `KEXPORT --csv W DIR` and `KEXPORT --sqlite W FILE`: W is a work-file name
// as the programs take it, DIR and FILE paths on this machine, each relative
// to the folder the command was typed in (platform::CommandLineName). FILE
// must end in .sqlite or .db, and no output may take a name the system
// uses. Never replaces an existing file (no one can be asked). Returns the
// exit status: 0 done; 1 failed, 2 a wrong command line, each with one line
// on `err`.
int RunBatch(const std::vector<std::string>& args, std::ostream& err);

// Why an export may not write to `destination` (a folder for CSV, a file
// for SQLite), or "" when it may (common::OutputNameProblem for each file).
std::string DestinationProblem(bool csv, const std::string& destination);


// Reads company W with the federal table from the program directory.
bool ReadCompanyForExport(const std::string& work_file, CompanyData& data, std::string& error);

// The default destinations: the folder EXPORT beside the company's files,
// and in it W's base name + ".sqlite".
std::string DefaultExportFolder(const std::string& work_file);
std::string DefaultSqliteFile(const std::string& work_file);

// The screen: title, work file, the menu CSV files / SQLite database / Exit
// until Exit (or Esc on the bar). REQUIRES: the launch code was checked.
// Returns the exit code (0).
int RunExportModule();

// One export from the screen: asks for the destination (starting from the
// default), asks before replacing existing files, exports and shows the
// outcome in a box. `key` is kCsvKey or kSqliteKey.
void ExportCommand(int key, const std::string& work_file);

}  // namespace kexport

#endif  // EXPORT_KEXPORT_H_
