// Reading and writing the companion files of w4_records.h, and keeping the
// employee companion in step with the employee file: created for a company
// made before it existed, a record added, cleared or re-coded with its
// employee, the whole file rebuilt from the employees in use.
// Used by the pay calculation's callers (KELBWORK, paycalc), Prepare, Add &
// post, the year-end rework and the editors, reports, export and backup.
#ifndef PAYROLL_DATA_W4_FILES_H_
#define PAYROLL_DATA_W4_FILES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/store/store.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace payroll {

// The federal companion table's file name; it lives beside KELB3.FTX.
inline constexpr const char* kFederalCompanionFile = "KELB3.FT2";
inline constexpr char kEmployeeCompanionExtension[] = "DA2";
inline constexpr char kEmployerCompanionExtension[] = "EM2";

// W + ".DA2" and W + ".EM2" (system names).
std::string EmployeeCompanionName(std::string_view work_file);
std::string EmployerCompanionName(std::string_view work_file);

// ---- Federal companion table and employer companion (single records)

// Record 1 into `table`, read only; false (table untouched) when the file is
// missing or holds no record. Another record length is fatal (store).
bool LoadFederalCompanion(const std::string& file_name, FederalCompanion& table);
// Writes `table` as the only record of a new file that replaces
// `file_name`: a save is all or nothing. False when it cannot be written.
bool SaveFederalCompanion(const std::string& file_name, const FederalCompanion& table);

// Record 1 of W.EM2; false when there is none, `employer` then all "after
// tax" (zeros).
bool LoadEmployerCompanion(std::string_view work_file, EmployerCompanion& employer);
bool SaveEmployerCompanion(std::string_view work_file, const EmployerCompanion& employer);

// The kind of deduction `index` (0..5): kDeductionAfterTax,
// kDeductionPreTaxIncome or kDeductionPreTaxAll. Anything else stored counts
// as after tax, so an unknown letter never lowers a tax.
char DeductionKindOf(const EmployerCompanion& employer, int index);

// The line that says the federal tables are not for the working date's
// year: "Federal tables are for 2026; the working date is in 2027: update
// them in KELBEDIT" (an unknown year when there is no companion table or it
// holds none). Empty when the years agree or the date ("MM/DD/YY") does not
// read; two-digit years below 70 are 20YY, the others 19YY.
std::string FederalYearWarning(const FederalCompanion* table, std::string_view working_date);

// ---- Employee companion records

// A new employee's record: the code, a 2019-or-earlier W-4, status S, every
// other field zero.
EmployeeCompanion NewEmployeeCompanion(std::string_view code);

// True for a 2020-or-later Form W-4.
bool IsFrom2020(const EmployeeCompanion& companion);

// Sets every taxable-wage total from the employee record's earnings the way
// the reports derived them before the totals were kept: social security
// wages and tips capped at the FICA wage base, Medicare wages and tips at
// the Medicare base, each column the capped year up to its end less the
// capped year up to its start; nothing for a FICA-exempt employee; the
// income-tax wages are the gross (no deduction reduced them); nothing above
// the Additional Medicare threshold (none was withheld). Current is the
// period as it would add to YTD.
void DeriveCompanionTotals(const EmployeeRecord& record, const FederalTaxTable& federal,
                           EmployeeCompanion& companion);

// Opens W.DA2 for reading and writing (read only). False when it cannot be
// opened; StoreOk as the store left it.
bool OpenEmployeeCompanion(store::DataFile& file, std::string_view work_file);
bool OpenEmployeeCompanionReadOnly(store::DataFile& file, std::string_view work_file);

// The companion of employee record `record_number` whose code is `code`
// (as stored, 5 characters or fewer): false when the file has no such
// record or it belongs to another code; `companion` is then untouched.
bool ReadEmployeeCompanion(store::DataFile& file, std::int32_t record_number, std::string_view code,
                           EmployeeCompanion& companion);

// Reads W.DAT and W.DA2 read-only and hands each employee in use, in
// record-number order, to `visit` with its companion record (nullptr when
// W.DA2 is missing or holds no record of that code). False, with nothing
// visited, when W.DAT cannot be opened.
using CompanionVisitor = std::function<void(std::int32_t record_number, EmployeeRecord& record,
                                            const EmployeeCompanion* companion)>;
bool ScanEmployeesWithCompanions(std::string_view work_file, const CompanionVisitor& visit);

// Writes the companion of employee record `record_number`; the file grows
// with empty records up to it when needed.
void WriteEmployeeCompanion(store::DataFile& file, std::int32_t record_number,
                            const EmployeeCompanion& companion);

// The employee was deleted: its record becomes empty (no code).
void ClearEmployeeCompanion(store::DataFile& file, std::int32_t record_number);

// The employee's code changed from `old_code` to `new_code`: the companion
// follows it. A missing or foreign record is replaced by a new one under the
// new code. Returns true when the old record was carried over.
bool RecodeEmployeeCompanion(store::DataFile& file, std::int32_t record_number,
                             std::string_view old_code, std::string_view new_code);

// ---- The file as a whole

enum class CompanionFile {
  kPresent,      // W.DA2 was there
  kCreated,      // made now from the employee file
  kNoEmployees,  // W.DAT cannot be opened: nothing made
  kFailed,       // W.DA2 could not be written
};

// Makes W.DA2 when it is missing (a company made before it existed): one
// record per employee in use, every W-4 "2019 or earlier", the totals
// derived (DeriveCompanionTotals) with `federal`'s wage bases. Written
// beside under a temporary name and renamed into place, so it is made
// whole or not at all. Only programs that write call it. REQUIRES: W.DAT
// is not open.
CompanionFile EnsureEmployeeCompanion(std::string_view work_file, const FederalTaxTable& federal);

struct CompanionRebuild {
  bool done = false;
  int kept = 0;     // employees whose record was there under their code
  int made = 0;     // employees given a new record (derived totals)
  int cleared = 0;  // records of no employee in use, emptied
};

// Puts W.DA2 in step with W.DAT: each employee in use keeps its record
// when it carries its code, else gets a new one (DeriveCompanionTotals);
// every other record is emptied. Built beside and renamed into place.
// REQUIRES: neither file is open.
CompanionRebuild RebuildEmployeeCompanion(std::string_view work_file,
                                          const FederalTaxTable& federal);

}  // namespace payroll

#endif  // PAYROLL_DATA_W4_FILES_H_
