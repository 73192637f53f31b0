// The Enter command's employee lookup: the command line and its bar (Find,
// Enter, Quit, Next, Previous), browsing the employees in code or name
// order past those taken off the payroll ("U"), and the pay entry of the
// employee on show with its save rule. Run by the company file command with
// the company's files open; draws rows 1 to 25.
#ifndef PAYROLL_RUN_LOOKUP_H_
#define PAYROLL_RUN_LOOKUP_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "payroll_run/company_check.h"
#include "payroll_run/pay_entry.h"

namespace payroll_run {

// Fills row 22 with the full block (219) in the command-bar colours and,
// with the help tag, writes "HELP <F1>" at column 68 in the same colours.
void DrawCommandLine(bool with_help_tag);

// A one-line command bar: up to 8 items of at most 12 characters, drawn one
// after the other from column 4 of row 22. Items are in use up to the first
// item, from the second on, that is the single blank " ". An item's pick
// letter is its third character; its help line (at most 70 characters) is
// shown at column 3 of row 24 while it is highlighted.
struct CommandBar {
  std::array<std::string, 8> items;
  std::array<std::string, 8> help_lines;
};
// The lookup's bar: Find, Enter, Quit, Next, Previous.
const CommandBar& LookupCommandBar();
inline constexpr int kQuitItem = 3;

// Runs the bar with item `highlighted` (1-based) lit first. Returns a pick
// letter (Enter on the lit item, or the letter typed in either case), or
// 'Q', 'P', 'N' for Esc, PgUp, PgDn. Left and Right move the light round
// both ends; F1 shows help box 7; any other key sounds the error tone.
char RunCommandBar(const CommandBar& bar, int highlighted);

// The open company as the lookup uses it.
struct LookupContext {
  payroll::EmployeeFiles& files;
  PayEntryContext entry;
  // The open employee companion file (W.DA2); null: none (every W-4 taken
  // as 2019 or earlier, nothing recorded).
  store::DataFile* companion_file = nullptr;
};

// The whole lookup in order 'C' (code) or 'N' (name): shows the first
// employee of the order not taken off the payroll and runs the command bar
// until Quit, which clears the screen. Ends at once, without the bar, when
// there is no such employee.
void EmployeeLookup(char order, LookupContext& context);

// Next and Previous: steps through the order's index ('C' code, 'N' name)
// to the next employee not taken off the payroll, wrapping round either
// end, and reads it into `record`. False (record_number unchanged, record
// overwritten) when twice round the index found none.
bool StepToEmployee(payroll::EmployeeFiles& files, char order, payroll::Direction direction,
                    std::int32_t& record_number, payroll::EmployeeRecord& record);

// Enter on the command bar: reads record `record_number` afresh and shows
// it, runs the pay entry, and saves the record (re-keyed when its code or
// name changed) or, when the entry is discarded, reads and shows it again.
// A code that belongs to another employee is refused with help box 20 and
// the entry screens return. With a companion file the employee's companion
// record goes with the entry and is written when the record is saved (a
// missing one is made as for a company made before the file existed).
void EnterPayData(LookupContext& context, std::int32_t record_number,
                  payroll::EmployeeRecord& record);

// The Enter command inside the open company files: the order choice box,
// then the command line and the lookup. False when the order choice was
// abandoned ("X" or Esc), when the caller leaves the screen as it is.
// Before the order choice, a federal companion table of another year than
// the working date's (or none) is told once (YearWarning).
bool RunEntryCommand(payroll::EmployeeFiles& files, const CompanyRecords& company,
                     std::string_view working_date, store::DataFile* companion_file = nullptr);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_LOOKUP_H_
