// The company's data as export tables: named columns (the record field names)
// and rows of typed values, one table per CSV file or SQLite table. The CSV
// and SQLite writers share them, so both hold the same figures.
#ifndef EXPORT_TABLES_H_
#define EXPORT_TABLES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace kexport {

// How a value is written. Reals are rounded, halves away from zero, to the
// kind's decimals: money 2, hours 3, rates and percentages 4.
enum class ValueKind { kText, kInteger, kMoney, kHours, kRate };

int Decimals(ValueKind kind);

struct Value {
  ValueKind kind = ValueKind::kText;
  std::string text;     // kText: UTF-8, trailing blanks removed
  double number = 0.0;  // every other kind (integers are exact)
};

struct Column {
  std::string name;
  ValueKind kind = ValueKind::kText;
};

struct Table {
  std::string name;  // "employees", "period", ...
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;  // each as long as columns
};

// What an export reads of a company: the employee records in use, in
// record-number order, and the single records of the other files (nullopt
// when the file is missing or holds no record).
struct CompanyData {
  std::vector<payroll::EmployeeRecord> employees;
  std::optional<payroll::EmployerRecord> employer;
  std::optional<payroll::FederalTaxTable> federal;
  std::optional<payroll::StateTaxTable> state;
  std::optional<payroll::LocalTaxTable> local;
  // Beside each employee its companion record from W.DA2 (the W-4 and the
  // wages as taxed); derived from the record when W.DA2 lacks it.
  std::vector<payroll::EmployeeCompanion> companions;
  std::optional<payroll::FederalCompanion> federal_w4;        // KELB3.FT2
  std::optional<payroll::EmployerCompanion> deduction_kinds;  // W.EM2
};

// employees: EmployeeNo and every standing field (StandingDeduction1..6).
// period: EmployeeNo and the Current figure of every total under the
// field's own name (Deduction1..6 for the deductions).
// totals: EmployeeNo and X_MTD, X_QTD, X_YTD for every total X, then for
// the wages as taxed (FederalWages, SocialSecurityWages, SocialSecurityTips,
// MedicareWages, AddlMedicareWages, AddlMedicareTax) from `companions`
// (one per employee; none: those columns are left out).
// w4: EmployeeNo and the Form W-4 (W4Kind "O" 2019 or earlier / "N" 2020
// or later, FilingStatus, Step2, Step3, Step4a, Step4b).
Table EmployeesTable(const std::vector<payroll::EmployeeRecord>& employees);
Table PeriodTable(const std::vector<payroll::EmployeeRecord>& employees);
Table TotalsTable(const std::vector<payroll::EmployeeRecord>& employees,
                  const std::vector<payroll::EmployeeCompanion>& companions = {});
Table W4Table(const std::vector<payroll::EmployeeRecord>& employees,
              const std::vector<payroll::EmployeeCompanion>& companions);
// federal_w4_table (KELB3.FT2) and deduction_kinds (DeductionKind1..6 of
// W.EM2: "A" after tax, "K" pre-tax for income tax, "C" pre-tax for all).
Table FederalW4Table(const std::optional<payroll::FederalCompanion>& table);
Table DeductionKindsTable(const std::optional<payroll::EmployerCompanion>& kinds);
// One row each, none when the record is missing. Bracket blocks as
// FedSingleTable_Over1..8, FedSingleTable_BaseTax1..8, ...
Table EmployerTable(const std::optional<payroll::EmployerRecord>& employer);
Table FederalTable(const std::optional<payroll::FederalTaxTable>& table);
Table StateTable(const std::optional<payroll::StateTaxTable>& table);
Table LocalTable(const std::optional<payroll::LocalTaxTable>& table);

// The value rounded to `decimals`, halves away from zero.
double RoundTo(double value, int decimals);
// Decimal text of a value of that kind: "1234.50", "-0.05", "40.000"; never
// exponent notation. Integers without decimals.
std::string FormatNumber(double value, ValueKind kind);

// A record's text as exported: code page 437 to UTF-8, trailing blanks (the
// entry fields' padding) removed.
std::string ExportText(const std::string& cp437);

}  // namespace kexport

#endif  // EXPORT_TABLES_H_
