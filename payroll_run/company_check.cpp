#include "payroll_run/company_check.h"

#include "common/file_set.h"
#include "payroll_data/company_guard.h"
#include "platform/os.h"

namespace payroll_run {

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records,
                       const std::string& federal_directory) {
  // The data file is checked as it stands after an interrupted pass is put
  // back (which the guard does under the company's exclusive lock) and an
  // interrupted restore or rework finished.
  common::RecoverInterruptedReplace(work_file);
  if (payroll::PassWasInterrupted(work_file)) {
    payroll::GuardCompanyOnScreen(work_file, payroll::CompanyAccess::kRead,
                                  payroll::DamageCheck::kSkip);
  }
  return payroll::CheckCompanyFiles(work_file, federal_directory,
                                    {&records.federal, &records.employer});
}

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records) {
  return CheckCompanyFiles(work_file, records, platform::ProgramDirectory());
}

}  // namespace payroll_run
