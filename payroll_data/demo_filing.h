// What the demo company needs for the files a business hands on (KFILES):
// each employee's home address and social security number (in the employee
// editor's blocks, where the editor keeps them), one or two direct-deposit
// accounts per employee in the employee companion file, and the
// originator's bank and the W-2 submitter in the employer companion file.
// Sample values only: the routing numbers pass the check-digit rule and
// the social security numbers the format rules, and belong to no one known.
#ifndef PAYROLL_DATA_DEMO_FILING_H_
#define PAYROLL_DATA_DEMO_FILING_H_

#include <string>

namespace payroll {

// Adds those details to the demo company W made by MakeDemoCompany, with
// the federal table at `federal_table` (the companion file's totals are
// derived from it when the file is made here). Only what is not there yet:
// an employee keeps an address, number or account already entered, and an
// employer companion that names the originator's bank is left as it is. The
// companion files are left readable by their owner only (mode 0600): they
// hold account numbers. False, with a reason in `error`, when a file cannot
// be read or written.
bool AddDemoFilingDetails(const std::string& work_file, const std::string& federal_table,
                          std::string& error);

}  // namespace payroll

#endif  // PAYROLL_DATA_DEMO_FILING_H_
