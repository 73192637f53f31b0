// KFILES --ach: the period's net pay as direct-deposit credits in a NACHA
// file for the company's bank: one PPD batch of credits (service class 220),
// 94-character records blocked to tens with records of nines, the entry
// hash and the totals in the batch and file control records. Each employee
// paid in the period (positive net pay) who has an account in the employee
// companion file gets one entry per account, split as the accounts say; the
// others are listed as paid by cheque. The originator's bank comes from the
// employer companion file.
#ifndef KFILES_ACH_FILE_H_
#define KFILES_ACH_FILE_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "payroll_data/w4_records.h"

namespace kfiles {

// True for nine digits whose ABA check digit is right:
// 3 (d1 + d4 + d7) + 7 (d2 + d5 + d8) + (d3 + d6 + d9) is a multiple of 10.
bool RoutingNumberValid(std::string_view routing);

// What an account number may hold in the file: 1 to 17 letters, digits,
// blanks inside or hyphens.
bool AccountNumberValid(std::string_view account);

// One credit of an employee's net pay.
struct Credit {
  int account = 0;  // 0 or 1: the companion's account
  std::int64_t cents = 0;
};

// The employee's net pay (`net_cents` > 0) split over the accounts: each "A"
// account its amount, an "R" account what is left. Empty with `problem` set
// for accounts that cannot be paid (a bad routing or account number, a kind
// or type not known, two "rest" accounts, amounts beyond the net pay);
// empty with no problem when the employee has no account. `by_cheque` is
// the part left to pay by cheque (no "rest" account).
std::vector<Credit> SplitNetPay(const payroll::EmployeeCompanion& companion, std::int64_t net_cents,
                                std::string& problem, std::int64_t& by_cheque);

struct AchRequest {
  std::string work_file;
  std::string out_path;        // a path on this machine, ending in .ach
  std::string effective_date;  // YYMMDD as typed
  std::string created_date;    // YYMMDD, the file's creation date
  std::string created_time;    // HHMM
};

// Writes the file (mode 0600, never over an existing one). The summary goes
// to `out`; "pay by cheque" lines and every problem to `err`. Returns 0, or
// 1 with nothing written.
int WriteAchFile(const AchRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kfiles

#endif  // KFILES_ACH_FILE_H_
