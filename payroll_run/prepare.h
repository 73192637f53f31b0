// Prepare: starts a new pay period for the company in the work file. Clears
// every employee's period figures, and the month (and quarter) totals when
// the working date has moved into a later month (or quarter, or year), then
// remembers the date in the company's MPD file. Called from KELBWORK's menu (Prepare, key 11).
#ifndef PAYROLL_RUN_PREPARE_H_
#define PAYROLL_RUN_PREPARE_H_

#include <optional>
#include <string>
#include <string_view>

#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace payroll_run {

// MPD file: W + ".MPD", one text line holding the working date of the last
// completed preparation, "MM/DD/YY", CR LF ended. Only the first 8
// characters of the line are read.
struct LastPrepare {
  std::string date;  // "00/00/00" when there is no MPD file
  int month = 0;     // 12 when there is no MPD file; 0 when not a number
};

// Clearing levels: 1 the period fields; 2 also the month totals; 3 also the
// quarter totals.
constexpr int kClearPeriod = 1;
constexpr int kClearMonth = 2;
constexpr int kClearQuarter = 3;

// The name of the company's MPD file for work-file name `work_file`.
std::string MpdFileName(std::string_view work_file);

// The two values of an MPD file's first line; nullopt when the file is
// missing. The month is the number in the line's first two characters
// (leading blanks skipped), 0 when they hold no number.
LastPrepare ParseLastPrepare(const std::optional<std::string>& first_line);

// Reads W + ".MPD". A file that exists but cannot be read stops the module
// with the run-time error report.
LastPrepare ReadLastPrepare(std::string_view work_file);

// The level rule, by the calendar: 3 when the working date lies in a later
// year than the last preparation, or in a later quarter of the same year; 2
// in a later month of the same quarter; 1 otherwise (the same month, an
// earlier date, no earlier preparation "00/00/00", or a date that does not
// read as "MM/DD/YY", such as "4/04/91"). Years are the dates' two digits.
int LevelFor(std::string_view last_prepare_date, std::string_view working_date);

// Reads the MPD file, applies the level rule and, for level 2 or 3, writes
// the level's message at column 23, row 13 (regular colours, cursor kept).
// PreparePeriod leaves the message up for a second after the pass.
int ClearingLevel(std::string_view work_file, std::string_view working_date);

// Clears the fields of `level` in one record: the Current members (except
// RegularHours.Current) from level 1, MTD from level 2, QTD at level 3.
// YTD members and every other field are left as they are.
void ClearForLevel(payroll::EmployeeRecord& record, int level);
// The same for the companion's taxable-wage totals: Current from level 1,
// MTD from level 2, QTD at level 3; YTD and the W-4 stay.
void ClearCompanionForLevel(payroll::EmployeeCompanion& companion, int level);

// What a completed preparation did.
struct PrepareSummary {
  int level = kClearPeriod;
  int employee_count = 0;
};

// The menu's line about it: "Prepared 8 employees: month totals cleared".
std::string PrepareSummaryLine(const PrepareSummary& summary);

// The Prepare command: first puts back an interrupted Prepare or Add & post
// (RecoverInterruptedPass); opens the employee files (on failure: error
// tone, the "Employee files missing" line on row 25, a key, nothing changes
// and nullopt); clears every record in use, and its companion record in
// W.DA2 when there is one, at the level found, all or nothing (GuardedPass), writes the MPD file
// last, closes the files and removes the level's message. Store failures are fatal.
std::optional<PrepareSummary> PreparePeriod(std::string_view work_file,
                                            std::string_view working_date);

// True when the working date lies in a later year than the last preparation
// and some employee still has a year total that is not zero: the year-end
// rework has not been run, and preparing would carry last year's totals
// (and the capped taxes' wage bases) into the new year. Reads W.DAT only.
bool YearTotalsLeftFromLastYear(std::string_view work_file, std::string_view working_date);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_PREPARE_H_
