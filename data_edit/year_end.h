// Utility -> Rework, at the end of the year: after the operator types YES,
// every company file is copied into a dated backup folder beside them; then
// the employees of pay type "U" are removed (record freed, both keys
// deleted, companion record emptied) and every month, quarter and year
// total of the others is zeroed, the recorded taxable wages of W.DA2
// included. Current figures, standing data and the W-4s stay.
#ifndef DATA_EDIT_YEAR_END_H_
#define DATA_EDIT_YEAR_END_H_

#include <string>
#include <vector>

#include "common/file_set.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace data_edit {

// The company's files that exist: W + ".EMR", ".DAT", ".IXC", ".IXN",
// ".STX", ".LTX", ".MPD", ".ADD", ".DA2", ".EM2" (system names).
std::vector<std::string> CompanyFiles(const std::string& work_file);

// Copies the company's files into a new folder beside them named
// W + "-YEAREND-" + stamp (with "-2", "-3", ... when it exists), keeping
// dates and times. The folder's path, or "" when a copy failed (the folder
// is then removed again).
std::string BackUpCompany(const std::string& work_file, const std::string& stamp);

// Zeroes the MTD, QTD and YTD members of every total, the month, quarter
// and year deductions and the allocated tips.
void ZeroTotals(payroll::EmployeeRecord& record);
// The same for the recorded taxable wages of a companion record.
void ZeroCompanionTotals(payroll::EmployeeCompanion& companion);

struct ReworkResult {
  bool done = false;  // false: the employee files could not be opened
  int removed = 0;
  int kept = 0;
};

// The rework itself on W's employee files (no backup, no questions): done
// on copies beside them, which then replace W.DAT, W.IXC, W.IXN and W.DA2
// (when the company has it) as one set (common::ReplaceFileSet), so an interrupted rework leaves
// the files as they were or wholly reworked. `hooks` are for tests of that.
ReworkResult ReworkEmployees(const std::string& work_file, const common::ReplaceHooks& hooks = {});

}  // namespace data_edit

#endif  // DATA_EDIT_YEAR_END_H_
