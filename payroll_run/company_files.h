// The command frame around the payroll run module's two commands that work
// on the company's employees, Enter and Add & post: it opens the company
// files, runs the command and closes the files again, so no company file
// stays open between menu choices. Called from KELBWORK's menu loop.
#ifndef PAYROLL_RUN_COMPANY_FILES_H_
#define PAYROLL_RUN_COMPANY_FILES_H_

#include <optional>
#include <string_view>

#include "payroll_run/company_check.h"
// RecoverInterruptedPass, which every opening of the company files runs
// first (the company file check, Prepare, and the commands here).
#include "payroll_data/guarded_pass.h"

namespace payroll_run {

// The kinds of command.
constexpr int kEntryCommand = 1;
constexpr int kPostingCommand = 2;

// First puts back an interrupted Prepare or Add & post
// (RecoverInterruptedPass). Then opens, in this order and each only when the
// earlier ones opened, the
// employee files (W + ".DAT", ".IXC", ".IXN"), W + ".STX" and W + ".LTX",
// reading record 1 of each table into `records`. When one cannot be opened
// (or a table has no record), the files already open are closed again and
// the operator gets the error tone and the "Employee files missing" line
// and presses a key. Otherwise the cursor is hidden, rows 1 to 21 are
// cleared and the command runs:
//   kEntryCommand: the order choice and the employee lookup with the pay
//     entry; abandoning the order choice returns at once, leaving the
//     screen and cursor as they are;
//   kPostingCommand: AskAddAgain, then PostPeriod all or nothing
//     (GuardedPass, which writes the ADD marker at its end); declining the
//     question posts nothing.
// Ends with the cursor shown and the screen cleared. Returns the number of
// employees posted when a posting ran, nullopt otherwise. Store failures
// while the files are open are fatal.
std::optional<int> CompanyFileCommand(int kind, std::string_view work_file,
                                      std::string_view working_date, CompanyRecords& records);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_COMPANY_FILES_H_
