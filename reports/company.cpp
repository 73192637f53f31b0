#include "reports/company.h"

#include <algorithm>
#include <optional>

#include "common/store/store.h"
#include "common/workfile.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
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
  std::vector<std::int32_t> record_numbers;
  payroll::ScanEmployees(data, [&](std::int32_t record_number, payroll::EmployeeRecord& record) {
    company.employees.push_back(record);
    record_numbers.push_back(record_number);
  });
  store::CloseFile(data);

  store::DataFile companions;
  const bool has_companions = common::SystemFileExists(payroll::EmployeeCompanionName(work_file)) &&
                              payroll::OpenEmployeeCompanionReadOnly(companions, work_file);
  company.companions.reserve(company.employees.size());
  for (std::size_t i = 0; i < company.employees.size(); ++i) {
    const payroll::EmployeeRecord& record = company.employees[i];
    payroll::EmployeeCompanion companion{};
    if (!has_companions || !payroll::ReadEmployeeCompanion(companions, record_numbers[i],
                                                           record.EmployeeNo.str(), companion)) {
      companion = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
      payroll::DeriveCompanionTotals(record, company.federal, companion);
    }
    company.companions.push_back(companion);
  }
  if (has_companions) store::CloseFile(companions);
  payroll::LoadEmployerCompanion(work_file, company.deduction_kinds);
  company.period_posted = IsPeriodPosted(work_file, working_date);
  return true;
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
