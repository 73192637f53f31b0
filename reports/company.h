// What a report is made from: one company's employer record, federal and
// state tables, employee records in use and the working date, read without
// writing a byte to any company file. Used by the report builders, the
// batch form and the screens of KREPORT.
#ifndef REPORTS_COMPANY_H_
#define REPORTS_COMPANY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll_data/records.h"

namespace reports {

struct Company {
  std::string work_file;     // W, drive and directory included
  std::string working_date;  // "MM/DD/YY"
  payroll::EmployerRecord employer{};
  payroll::FederalTaxTable federal{};  // wage bases for social security and Medicare
  payroll::StateTaxTable state{};      // SDI wage base
  bool has_federal_table = false;
  bool has_state_table = false;
  // True when the ADD marker holds the working date: this period's figures
  // are already in the month, quarter and year totals.
  bool period_posted = false;
  // Every record in use, in record-number order.
  std::vector<payroll::EmployeeRecord> employees;
  // The codes on W.UNC: pay kept this period without its taxes calculated.
  std::vector<std::string> uncalculated;
  // The operator's threshold of the 1099 report in cents; unset, the
  // working year's (DefaultNonEmployeeMinimum).
  std::optional<std::int64_t> non_employee_minimum;
};

// Reads the company W: W + ".EMR" (required), W + ".DAT" (required, with
// every record in use), federal_table (KELB3.FTX; missing leaves zero wage
// bases), W + ".STX" (missing leaves a zero SDI base), the ADD marker and
// W + ".UNC" (missing is an empty list).
// Nothing is written: the files are opened read-only. False, with a
// one-line reason in `error`, when a required file cannot be opened or
// holds no record.
bool LoadCompany(const std::string& work_file, const std::string& federal_table,
                 const std::string& working_date, Company& company, std::string& error);

// W + ".ADD"'s first 8 characters equal the working date.
bool IsPeriodPosted(std::string_view work_file, std::string_view working_date);

// Whether the employee is on W.UNC (codes compared without trailing blanks).
bool IsUncalculated(const Company& company, const payroll::EmployeeRecord& record);

enum class Order { kCode, kName };

// Indexes into company.employees: by employee code, or by the name key
// (last name, first name as the name index orders them); equal keys keep
// record-number order.
std::vector<std::size_t> EmployeeOrder(const Company& company, Order order);

}  // namespace reports

#endif  // REPORTS_COMPANY_H_
