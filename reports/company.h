// What a report is made from: one company's employer record, federal and
// state tables, employee records in use and the working date, read without
// writing a byte to any company file. Used by the report builders, the
// batch form and the screens of KREPORT.
#ifndef REPORTS_COMPANY_H_
#define REPORTS_COMPANY_H_

#include <string>
#include <string_view>
#include <vector>

#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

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
  // Beside each employee, its companion record from W.DA2: the W-4 and the
  // wages as they were taxed. An employee without one (a company made before
  // the file existed) gets the totals derived from its record
  // (payroll::DeriveCompanionTotals), as the reports derived them before.
  std::vector<payroll::EmployeeCompanion> companions;
  // The deduction kinds (W.EM2; all after tax when it is missing).
  payroll::EmployerCompanion deduction_kinds{};
};

// Reads the company W: W + ".EMR" (required), W + ".DAT" (required, with
// every record in use), federal_table (KELB3.FTX; missing leaves zero wage
// bases), W + ".STX" (missing leaves a zero SDI base), W + ".DA2" and
// W + ".EM2" where they exist, and the ADD marker.
// Nothing is written: the files are opened read-only. False, with a
// one-line reason in `error`, when a required file cannot be opened or
// holds no record.
bool LoadCompany(const std::string& work_file, const std::string& federal_table,
                 const std::string& working_date, Company& company, std::string& error);

// W + ".ADD"'s first 8 characters equal the working date.
bool IsPeriodPosted(std::string_view work_file, std::string_view working_date);

enum class Order { kCode, kName };

// Indexes into company.employees: by employee code, or by the name key
// (last name, first name as the name index orders them); equal keys keep
// record-number order.
std::vector<std::size_t> EmployeeOrder(const Company& company, Order order);

}  // namespace reports

#endif  // REPORTS_COMPANY_H_
