// Add & post: adds each employee's current-period figures into the month,
// quarter and year totals of the same record, and keeps the date of the last
// posting in the company's ADD marker file so a second posting on the same
// working date is asked about first. Run by CompanyFileCommand (kind 2)
// while the employee files and the tax tables are open.
#ifndef PAYROLL_RUN_POSTING_H_
#define PAYROLL_RUN_POSTING_H_

#include <string>
#include <string_view>

#include "common/store/store.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace payroll_run {

// ADD marker file: W + "." + "ADD", one text line holding the working date
// of the last completed posting, "MM/DD/YY", CR LF ended. Only the first 8
// characters of the line are read; a missing file reads as "00/00/00".
std::string AddMarkerFileName(std::string_view work_file);

// The marker's date: the first line cut to 8 characters, "00/00/00" when the
// file is missing. A file that exists but cannot be read is fatal (run-time
// error report).
std::string ReadAddMarker(std::string_view work_file);

// True when posting may go ahead: at once when the marker differs from the
// working date; otherwise after the error tone and the question on row 13,
// only when the key answering it is "y" or "Y". Row 13 is cleared after.
bool AskAddAgain(std::string_view work_file, std::string_view working_date);

// Adds every Current figure into MTD, QTD and YTD: money sums rounded to
// cents, hours sums kept at full precision. Nothing else changes.
void PostRecord(payroll::EmployeeRecord& record);

// The companion's taxable-wage totals: each Current into MTD, QTD and YTD,
// rounded to cents.
void PostCompanion(payroll::EmployeeCompanion& companion);

// Posts every record in use of the open employee data file (W + ".DAT", record
// length 848), and its companion record in `companions` (W.DA2, when given;
// an employee without one has no recorded wages to post), in record-number order, with the progress
// line on row 12 (shown at most every 100 ms, the first employee at once) and the two closing
// lines, shown for a second. Returns the number of employees posted. Store failures are fatal.
int PostPeriod(store::DataFile& employee_data, store::DataFile* companions = nullptr);

// The menu's line about a posting: "Posted 8 employees for 06/14/19".
std::string PostingSummaryLine(int employee_count, std::string_view working_date);

// Creates or replaces the ADD marker file with the working date, atomically
// (WriteMarkerFile). Only a posting that reached its end writes it. A file
// that cannot be written stops the module with the run-time error report.
void WriteAddMarker(std::string_view work_file, std::string_view working_date);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_POSTING_H_
