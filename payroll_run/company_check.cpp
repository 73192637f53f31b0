#include "payroll_run/company_check.h"

#include "common/file_set.h"
#include "payroll_data/guarded_pass.h"
#include "platform/os.h"

namespace payroll_run {

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records,
                       const std::string& federal_directory) {
  // The data file is checked as it stands after an interrupted pass is put
  // back.
  common::RecoverInterruptedReplace(work_file);
  payroll::RecoverInterruptedPass(work_file);
  return payroll::CheckCompanyFiles(work_file, federal_directory,
                                    {&records.federal, &records.employer});
}

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records) {
  return CheckCompanyFiles(work_file, records, platform::ProgramDirectory());
}

}  // namespace payroll_run
