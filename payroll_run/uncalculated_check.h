// Before Add & post: the employees whose pay this period was kept without a
// calculation after it last changed (the company's W + ".UNC" list) are
// listed, and the operator decides whether to post them as they are.
#ifndef PAYROLL_RUN_UNCALCULATED_CHECK_H_
#define PAYROLL_RUN_UNCALCULATED_CHECK_H_

#include <string>
#include <vector>

#include "payroll_data/employee_files.h"

namespace payroll_run {

// The employees of the list still on file, as "CODE   LAST NAME, FIRST"
// lines in the list's order.
std::vector<std::string> UncalculatedEmployees(payroll::EmployeeFiles& files,
                                               const std::string& work_file);

// True when posting may go ahead: at once when no employee is listed;
// otherwise they are shown on rows 2 to 21 (the last row says how many more
// there are when they do not fit) with the error tone and the question
// "N employees have pay that was not calculated: post anyway? (Y/N)" on row
// 23, and only "Y" goes ahead. Rows 1 to 23 are cleared after.
bool AskPostUncalculated(payroll::EmployeeFiles& files, const std::string& work_file);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_UNCALCULATED_CHECK_H_
