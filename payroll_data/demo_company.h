// A complete demo company for trying the system and for tests: sample
// federal, state (California method) and local tables, an employer record
// and a handful of employees of every pay type, written with the store as
// the data edit module would. Used by tools/make_demo, run.sh (through
// make_demo), the benchmark and the payroll run module's tests.
#ifndef PAYROLL_DATA_DEMO_COMPANY_H_
#define PAYROLL_DATA_DEMO_COMPANY_H_

#include <string>
#include <string_view>
#include <vector>

#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace payroll {

// Sample tables for trying the system, not current tax advice: the 2026
// federal figures (KELB3.FTX: the allowance, FICA and Medicare, the single
// and married standard schedules; KELB3.FT2: the head-of-household and
// Step 2 schedules, the Step 1 amounts, the Additional Medicare Tax), 2019
// California withholding figures for the state, and no local income tax.
FederalTaxTable DemoFederalTable();
FederalCompanion DemoFederalCompanion();
// The federal table of the demo as it was made before the 2026 tables: the
// 2019 annual percentage-method figures. For companies made before the
// companion files and for tests that pay with those figures.
FederalTaxTable DemoFederalTable2019();
StateTaxTable DemoStateTable();
LocalTaxTable DemoLocalTable();
EmployerRecord DemoEmployer();
// Which demo: today's (2026 tables, companion files, W-4s from 2020 or
// later) or the one made before the companion files existed (2019 tables,
// no companion files), which tests use as a company of the first format.
enum class DemoEdition { k2019, k2026 };

// Eight employees: pay types H, S, C, N and one U, with varied statuses,
// exemptions and standing deductions. In the 2026 edition Susan Park
// (10005) earns 216,000.00 a year instead of 62,400.00.
std::vector<EmployeeRecord> DemoEmployees(DemoEdition edition = DemoEdition::k2026);
// The companion records of DemoEmployees (same order): 10003, 10004, 10005
// and 10008 hand in 2020-or-later W-4s (S with the Step 2 box; M with Step 3
// and Step 4(a); H with Step 4(b) and extra withholding; S claiming
// exemption), the others 2019-or-earlier ones; every total zero.
std::vector<EmployeeCompanion> DemoEmployeeCompanions();
// The employer companion: deduction 1 (Medical) section 125, deduction 2
// (Retirement Fund) a 401(k), the others after tax.
EmployerCompanion DemoEmployerCompanion();

// `count` employees cycled from DemoEmployees(), for benchmarks and tests of
// large companies: codes ManyEmployeeCode(1), (2), ... and last names
// "Worker" and a number, so both indexes spread.
std::vector<EmployeeRecord> ManyDemoEmployees(int count);
// Employee code `index` (1 up to 36^5 - 1) as five base-36 digits, "00001",
// ..., "0000Z", "00010", ...: the code field holds only five characters.
std::string ManyEmployeeCode(int index);

// A blank employee as the employee editor starts one: texts blank-padded to
// their full width, exempt flags "N", every amount 0, DateLastPaid
// "00/00/00".
EmployeeRecord NewEmployee(std::string_view code, std::string_view first_name,
                           std::string_view last_name, char pay_type);

// Writes `record` as record 1 of a new single-record data file (an existing
// file is replaced). False when the file cannot be created.
bool WriteSingleRecordFile(const std::string& name, const void* record, int record_length);

// Creates W + ".DAT", ".IXC", ".IXN" holding `employees` in order (record
// numbers 1, 2, ...), both indexes filled. False when a file cannot be
// created or a code repeats.
bool WriteEmployeeFiles(const std::string& work_file, const std::vector<EmployeeRecord>& employees);

// Writes the whole company W + ".EMR", ".STX", ".LTX", ".DAT", ".IXC",
// ".IXN" from the demo records, and the federal table at `federal_table`
// (normally the program directory's "KELB3.FTX"); the 2026 edition also
// W + ".DA2", ".EM2" and KELB3.FT2 beside the federal table. False, with a
// reason in `error`, when a file cannot be created.
bool MakeDemoCompany(const std::string& work_file, const std::string& federal_table,
                     std::string& error, DemoEdition edition = DemoEdition::k2026);

// Every slot of W + ".DAT" after the header, deleted ones included, in
// record-number order (for checking what a command left in the file).
// Empty when the file cannot be opened.
std::vector<EmployeeRecord> ReadEverySlot(const std::string& work_file);

}  // namespace payroll

#endif  // PAYROLL_DATA_DEMO_COMPANY_H_
