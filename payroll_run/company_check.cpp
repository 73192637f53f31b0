#include "payroll_run/company_check.h"

#include "common/file_set.h"
#include "payroll_data/guarded_pass.h"
#include "payroll_data/w4_files.h"
#include "platform/os.h"

namespace payroll_run {

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records,
                       const std::string& federal_directory) {
  // The data file is checked as it stands after an interrupted pass is put
  // back.
  common::RecoverInterruptedReplace(work_file);
  payroll::RecoverInterruptedPass(work_file);
  const bool present = payroll::CheckCompanyFiles(work_file, federal_directory,
                                                  {&records.federal, &records.employer});
  std::string folder = federal_directory;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  records.has_federal_w4 =
      payroll::LoadFederalCompanion(folder + payroll::kFederalCompanionFile, records.federal_w4);
  payroll::LoadEmployerCompanion(work_file, records.employer_w4);
  // The wage bases of the table just loaded derive the totals of the past.
  if (present) payroll::EnsureEmployeeCompanion(work_file, records.federal);
  return present;
}

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records) {
  return CheckCompanyFiles(work_file, records, platform::ProgramDirectory());
}

}  // namespace payroll_run
