#include "reports/company.h"

#include <algorithm>
#include <optional>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/uncalculated_pay.h"
#include "platform/os.h"

namespace reports {
bool IsPeriodPosted(std::string_view work_file, std::string_view working_date) {
  const std::optional<std::vector<std::string>> lines =
      platform::ReadTextLines(platform::ResolveName(std::string(work_file) + ".ADD"));
  if (!lines || lines->empty()) return false;
  return lines->front().substr(0, 8) == working_date;
}

bool LoadCompany(const std::string& work_file, const std::string& federal_table,
                 const std::string& working_date, Company& company, std::string& error) {
  company = Company{};
  company.work_file = work_file;
  company.working_date = working_date;
  if (!payroll::LoadEmployerRecord(work_file + ".EMR", company.employer)) {
    error = "cannot read the employer file " + work_file + ".EMR";
    return false;
  }
  company.has_federal_table = payroll::LoadFederalTable(federal_table, company.federal);
  company.has_state_table = payroll::LoadStateTable(work_file, company.state);

  store::DataFile data;
  store::OpenFileReadOnly(data, payroll::EmployeeDataName(work_file),
                          payroll::kEmployeeRecordLength);
  if (!store::StoreOk) {
    error = "cannot read the employee file " + payroll::EmployeeDataName(work_file);
    return false;
  }
  company.employees.reserve(static_cast<std::size_t>(std::max(0, store::UsedRecCount(data))));
  payroll::ScanEmployees(data, [&](std::int32_t, payroll::EmployeeRecord& record) {
    company.employees.push_back(record);
  });
  store::CloseFile(data);
  company.period_posted = IsPeriodPosted(work_file, working_date);
  company.uncalculated = payroll::ReadUncalculated(work_file);
  return true;
}

namespace {
std::string_view WithoutTrailingBlanks(std::string_view code) {
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  return code;
}
}  // namespace

bool IsUncalculated(const Company& company, const payroll::EmployeeRecord& record) {
  const std::string code = record.EmployeeNo.str();
  return std::any_of(company.uncalculated.begin(), company.uncalculated.end(),
                     [&](const std::string& listed) {
                       return WithoutTrailingBlanks(listed) == WithoutTrailingBlanks(code);
                     });
}

std::vector<std::size_t> EmployeeOrder(const Company& company, Order order) {
  const std::size_t count = company.employees.size();
  std::vector<std::string> keys(count);
  for (std::size_t i = 0; i < count; ++i) {
    const payroll::EmployeeRecord& record = company.employees[i];
    keys[i] = order == Order::kCode ? record.EmployeeNo.str() : payroll::NameKey(record);
  }
  std::vector<std::size_t> indexes(count);
  for (std::size_t i = 0; i < count; ++i) indexes[i] = i;
  std::stable_sort(indexes.begin(), indexes.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return indexes;
}

}  // namespace reports
