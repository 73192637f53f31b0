// The find dialogs for one employee of the open employee files: by code,
// and, when the code is left blank, by last and first name. Used by the pay
// entry lookup and the employee editor; the caller passes how an employee
// is shown, since each screen shows one in its own way.
#ifndef PAYROLL_DATA_EMPLOYEE_FIND_H_
#define PAYROLL_DATA_EMPLOYEE_FIND_H_

#include <cstdint>
#include <functional>
#include <string>

#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"

namespace payroll {

// Draws an employee on rows 1 to 21; may set display defaults in the record
// (an empty date last paid shown as "00/00/00").
using ShowEmployeeFn = std::function<void(EmployeeRecord& record)>;

// Hides the cursor and clears rows 1 to 21 from column 1 to the end of each
// line, in the regular colours.
void ClearEmployeeArea();

// Asks for a code with "Employee No: >>>>>" at column 8, row 4, starting
// from `code` (five characters). While the code is not blank and not in the
// code index, shows help box 21 and offers the typed code again. Returns
// the code as the field left it (five blank-padded characters, looked up
// exactly so: 7 is "7    ") and sets record_number when it was found; a
// blank code returns with record_number untouched.
std::string AskEmployeeCode(EmployeeFiles& files, std::string code, std::int32_t& record_number);

// Asks for "Last Name: " (column 8, row 6) and "First Name: " (column 40,
// row 6) with the instructions on rows 10 and 11. Enter, Down and Up move
// between the two; F1 shows help box 2; F10 or Esc ends the input (Esc does
// not cancel). Then searches the name index for the first name key at or
// after the typed names, or the last one when they are beyond every name.
// False only when the name index is empty.
bool AskEmployeeName(EmployeeFiles& files, std::int32_t& record_number);

// The whole find: clears the employee area, then asks for the code and, when
// it is left blank, for the name. The employee found is read into `record`,
// shown with `show` on a cleared area, and its record number returned. With
// no employee on file: the error tone, and `current_record_number` is
// returned with `record` untouched (shown again when it is a record).
// found_in, when given, receives the index the employee was found through:
// 'C' (code), 'N' (name), or 0 when none was found; that index's cursor
// stands on the employee.
std::int32_t FindEmployee(EmployeeFiles& files, EmployeeRecord& record,
                          std::int32_t current_record_number, const ShowEmployeeFn& show,
                          char* found_in = nullptr);

}  // namespace payroll

#endif  // PAYROLL_DATA_EMPLOYEE_FIND_H_
