// The payroll run module's company file check, run at start-up and after
// each change of work file: the common check, loading the two records kept
// for the whole run (the federal table and the employer record).
#ifndef PAYROLL_RUN_COMPANY_CHECK_H_
#define PAYROLL_RUN_COMPANY_CHECK_H_

#include <string>
#include <string_view>

#include "payroll_data/company_check.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace payroll_run {

// The company's tables and employer record as the module holds them in
// memory. All zero (empty texts, zero amounts) until loaded.
//   federal, employer: loaded by CheckCompanyFiles and kept for the run; a
//     file that is missing leaves what an earlier check loaded.
//   state, local: read by CompanyFileCommand each time it opens the files.
//   federal_w4: KELB3.FT2 beside KELB3.FTX, read by every check
//     (has_federal_w4 false when it is missing); employer_w4: W.EM2, read
//     by every check (all deductions after tax when it is missing).
struct CompanyRecords {
  payroll::FederalTaxTable federal{};
  payroll::EmployerRecord employer{};
  payroll::StateTaxTable state{};
  payroll::LocalTaxTable local{};
  bool has_federal_w4 = false;
  payroll::FederalCompanion federal_w4{};
  payroll::EmployerCompanion employer_w4{};
};

// The warning chirp's first tone, which the module's tests count.
using payroll::kChirpStartHz;

// Puts back an interrupted pass of the company's data file, then runs the
// company file check (payroll_data/company_check.h) with the federal table
// and the employer record loaded into `records`, and reads the federal and
// employer companions. A company made before the employee companion file
// gets it here (EnsureEmployeeCompanion).
bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records,
                       const std::string& federal_directory);
// The same with the federal table looked up in the program's directory.
bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_COMPANY_CHECK_H_
