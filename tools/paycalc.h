// paycalc: runs the pay calculation of one company's employees in memory,
// exactly as leaving the left-hand entry box and pressing F9 would, and
// prints every Current figure as Name=value lines. Reads the company the way
// KELBWORK does and writes no file. For payroll staff and support.
#ifndef TOOLS_PAYCALC_H_
#define TOOLS_PAYCALC_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace payroll {

struct PaycalcOptions {
  std::string federal_directory;  // holds KELB3.FTX; ends in "/" or "\"
  std::string work_file;          // W: the company's files are W + extension
  std::optional<std::string> employee_code;  // all employees when empty
  bool explain = false;  // print the federal worksheet's lines instead of the figures
};

// Exit statuses.
constexpr int kPaycalcOk = 0;
constexpr int kPaycalcUsage = 1;
constexpr int kPaycalcMissing = 2;  // a file cannot be read, or no such employee
constexpr int kPaycalcFatal = 3;    // a damaged file stopped the store

// Parses `paycalc [--federal DIR] [--explain] WORKFILE [CODE]`; without
// --federal the federal table is read from `program_directory`; --explain
// needs a CODE. nullopt on bad usage.
std::optional<PaycalcOptions> ParsePaycalcArgs(const std::vector<std::string>& args,
                                               const std::string& program_directory);

// Loads the tables and prints the figures of the chosen employees (records
// in use, in record-number order, a blank line between them); with explain,
// the lines of the federal withholding (Worksheet 1A for a 2020-or-later
// W-4, the allowance method otherwise). The employees' W-4s and recorded
// wages come from W.DA2 where it is there (read only), the tables for them
// from KELB3.FT2 beside KELB3.FTX, the deduction kinds from W.EM2. Federal
// tables of another year than the working date's (KELB3.TDY beside
// KELB3.FTX, else the clock's date) are told on `err`, as is an employee
// whose W-4 cannot be paid without KELB3.FT2. Problems go to `err`; the
// result is one of the exit statuses above. REQUIRES: the store is
// initialised.
int RunPaycalc(const PaycalcOptions& options, std::ostream& out, std::ostream& err);

extern const char kPaycalcUsageText[];

}  // namespace payroll

#endif  // TOOLS_PAYCALC_H_
