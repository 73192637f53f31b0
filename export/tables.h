// The company's data as export tables: named columns (the record field names)
// and rows of typed values, one table per CSV file or SQLite table. The CSV
// and SQLite writers share them, so both hold the same figures. The three
// employee tables are made one row at a time as the records are read, so an
// export holds one record and one row per table whatever the company's size.
#ifndef EXPORT_TABLES_H_
#define EXPORT_TABLES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll_data/records.h"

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

// One row: a value per column, in column order.
using Row = std::vector<Value>;

struct Table {
  std::string name;  // "employees", "period", ...
  std::vector<Column> columns;
  std::vector<Row> rows;  // each as long as columns
};

// Hands every employee record in use to the visitor, in record-number order.
using EmployeeVisitor = std::function<void(const payroll::EmployeeRecord&)>;

// What an export reads of a company: the employee records in use (read as
// they are visited, never all held) and the single records of the other
// files (nullopt when the file is missing or holds no record).
struct CompanyData {
  std::function<void(const EmployeeVisitor&)> for_each_employee;
  std::optional<payroll::EmployerRecord> employer;
  std::optional<payroll::FederalTaxTable> federal;
  std::optional<payroll::StateTaxTable> state;
  std::optional<payroll::LocalTaxTable> local;
};

// A company whose employees are the given records (tests, tools).
CompanyData CompanyOf(std::vector<payroll::EmployeeRecord> employees);

// The three tables made of the employee records:
// employees: EmployeeNo and every standing field (StandingDeduction1..6,
// the address, the cost group and the allocated tips).
// period: EmployeeNo and the Current figure of every total under the
// field's own name (Deduction1..6 for the deductions).
// totals: EmployeeNo and X_MTD, X_QTD, X_YTD for every total X.
enum class EmployeeTable { kEmployees, kPeriod, kTotals };
inline constexpr EmployeeTable kEmployeeTables[] = {EmployeeTable::kEmployees,
                                                    EmployeeTable::kPeriod, EmployeeTable::kTotals};

const char* TableName(EmployeeTable table);
std::vector<Column> ColumnsOf(EmployeeTable table);
// Fills `row` (resized to the columns once; its strings keep their room
// from row to row) with the record's values.
void FillRow(EmployeeTable table, const payroll::EmployeeRecord& record, Row& row);

// The whole table of the given records.
Table BuildEmployeeTable(EmployeeTable table,
                         const std::vector<payroll::EmployeeRecord>& employees);
Table EmployeesTable(const std::vector<payroll::EmployeeRecord>& employees);
Table PeriodTable(const std::vector<payroll::EmployeeRecord>& employees);
Table TotalsTable(const std::vector<payroll::EmployeeRecord>& employees);
// One row each, none when the record is missing. Bracket blocks as
// FedSingleTable_Over1..8, FedSingleTable_BaseTax1..8, ...
Table EmployerTable(const std::optional<payroll::EmployerRecord>& employer);
Table FederalTable(const std::optional<payroll::FederalTaxTable>& table);
Table StateTable(const std::optional<payroll::StateTaxTable>& table);
Table LocalTable(const std::optional<payroll::LocalTaxTable>& table);
// employer, federal_table, state_table, local_table, in that order.
std::vector<Table> SingleRecordTables(const CompanyData& data);

// The value rounded to `decimals` (0 to 4), halves away from zero.
double RoundTo(double value, int decimals);
// Decimal text of a value of that kind: "1234.50", "-0.05", "40.000"; never
// exponent notation. Integers without decimals.
std::string FormatNumber(double value, ValueKind kind);
// The same, appended to `out`.
void AppendNumber(std::string& out, double value, ValueKind kind);

// A record's text as exported: code page 437 to UTF-8, trailing blanks (the
// entry fields' padding) removed.
std::string ExportText(std::string_view cp437);
// The same into `out`, replacing its contents (and keeping its room).
void AssignExportText(std::string& out, std::string_view cp437);

}  // namespace kexport

#endif  // EXPORT_TABLES_H_
