// KFILES --import-hours: a period's hours and amounts from a time clock or a
// spreadsheet, as CSV with a header row naming any of EmployeeNo (required),
// RegularHours, OvertimeOneHours, OvertimeTwoHours, VacationHours,
// CommissionPay, BonusPay, ReportedTips and CollectedTips. Every row is
// checked before anything is written; one bad row refuses the whole file.
// Each employee named is then calculated as F9 on the calculation box does
// (date last paid stamped) and the records are written in one guarded pass,
// so an interrupted import is put back whole like a Prepare.
#ifndef KFILES_HOURS_IMPORT_H_
#define KFILES_HOURS_IMPORT_H_

#include <ostream>
#include <string>

namespace kfiles {

struct HoursImportRequest {
  std::string work_file;      // as the programs take it, relative to the current folder
  std::string csv_path;       // a path on this machine
  std::string federal_table;  // the path of KELB3.FTX
  std::string working_date;   // "MM/DD/YY", stamped as the date last paid
  bool dry_run = false;       // check and print the summary, write nothing
};

// Runs the import. The summary (one line per employee, then employees,
// hours and gross) goes to `out`; every problem found, one line each, to
// `err`. Returns the exit status: 0 imported (or checked, for a dry run),
// 1 refused or failed with nothing written.
int ImportHours(const HoursImportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kfiles

#endif  // KFILES_HOURS_IMPORT_H_
