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

namespace payroll {

// Sample tables for trying the system, not current tax advice: the 2019
// annual percentage-method figures (allowance method) for the federal table,
// 2019 California withholding figures for the state, and no local income
// tax.
FederalTaxTable DemoFederalTable();
StateTaxTable DemoStateTable();
LocalTaxTable DemoLocalTable();
EmployerRecord DemoEmployer();
// About eight employees: pay types H, S, C, N and one U, with varied
// statuses, exemptions and standing deductions.
std::vector<EmployeeRecord> DemoEmployees();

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
// (normally the program directory's "KELB3.FTX"). False, with a reason in
// `error`, when a file cannot be created.
bool MakeDemoCompany(const std::string& work_file, const std::string& federal_table,
                     std::string& error);

// Every slot of W + ".DAT" after the header, deleted ones included, in
// record-number order (for checking what a command left in the file).
// Empty when the file cannot be opened.
std::vector<EmployeeRecord> ReadEverySlot(const std::string& work_file);

}  // namespace payroll

#endif  // PAYROLL_DATA_DEMO_COMPANY_H_
