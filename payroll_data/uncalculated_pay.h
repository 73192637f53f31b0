// Pay kept without its taxes. The pay entry lets F10 keep an entry whose
// hours or amounts changed after its last calculation (or that was never
// calculated); such an employee would be posted, and given a stub and W-2
// figures, with no tax withheld. The company's list W + ".UNC" names them
// for the period: Add & post asks before posting them and the register
// marks their lines. Prepare starts the period with an empty list.
#ifndef PAYROLL_DATA_UNCALCULATED_PAY_H_
#define PAYROLL_DATA_UNCALCULATED_PAY_H_

#include <string>
#include <string_view>
#include <vector>

#include "payroll_data/records.h"

namespace payroll {

// W + ".UNC": one employee code a line (as stored, five characters), CR LF
// ended. A missing file is an empty list.
inline constexpr char kUncalculatedExtension[] = "UNC";

// The codes on the list, in the order written; empty when there is none.
std::vector<std::string> ReadUncalculated(std::string_view work_file);

// Puts `code` on the list or takes it off; the file is rewritten beside and
// renamed over (removed when the list becomes empty). Returns 0, or the PC
// error number of a failure (the list then as it was).
int MarkUncalculated(std::string_view work_file, const std::string& code, bool uncalculated);

// Empties the list (a new period). Returns 0 or the PC error number.
int ClearUncalculated(std::string_view work_file);

// Whether two versions of an employee differ in anything the calculation
// reads: every field but those it writes (the taxes, the deductions, total
// deductions and net pay of the period) and the date last paid.
bool PayInputsDiffer(const EmployeeRecord& a, const EmployeeRecord& b);

// Whether the employee earns anything this period (regular, vacation, bonus,
// commission or tips): with no pay there are no taxes to forget.
bool HasPay(const EmployeeRecord& record);

}  // namespace payroll

#endif  // PAYROLL_DATA_UNCALCULATED_PAY_H_
