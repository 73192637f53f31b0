#include "payroll_data/uncalculated_pay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/replace_file.h"
#include "platform/os.h"

namespace payroll {
namespace {

std::string ListPath(std::string_view work_file) {
  return platform::ResolveName(std::string(work_file) + "." + kUncalculatedExtension);
}

// What the calculation writes, blanked so that only its inputs remain.
EmployeeRecord InputsOnly(EmployeeRecord record) {
  for (PeriodTotals EmployeeRecord::*field :
       {&EmployeeRecord::FedTax, &EmployeeRecord::StateTax, &EmployeeRecord::FicaTax,
        &EmployeeRecord::MedicareTax, &EmployeeRecord::LocalTax, &EmployeeRecord::SdiTax,
        &EmployeeRecord::TotalDeductions, &EmployeeRecord::NetPay}) {
    (record.*field).Current = store::Real{};
  }
  record.DeductionsCurrent = {};
  record.DateLastPaid = "";
  return record;
}

}  // namespace

std::vector<std::string> ReadUncalculated(std::string_view work_file) {
  std::optional<std::vector<std::string>> lines = platform::ReadTextLines(ListPath(work_file));
  std::vector<std::string> codes;
  if (!lines) return codes;
  for (const std::string& line : *lines) {
    if (!line.empty()) codes.push_back(line);
  }
  return codes;
}

int MarkUncalculated(std::string_view work_file, const std::string& code, bool uncalculated) {
  std::vector<std::string> codes = ReadUncalculated(work_file);
  const auto found = std::find(codes.begin(), codes.end(), code);
  if ((found != codes.end()) == uncalculated) return 0;  // already so
  if (uncalculated) {
    codes.push_back(code);
  } else {
    codes.erase(found);
  }
  if (codes.empty()) return ClearUncalculated(work_file);
  std::string bytes;
  for (const std::string& line : codes) bytes += line + "\r\n";
  return common::WriteFileReplacing(ListPath(work_file), bytes, common::FileAccess::kOwnerOnly);
}

int ClearUncalculated(std::string_view work_file) {
  const std::string path = ListPath(work_file);
  if (std::remove(path.c_str()) != 0 && errno != ENOENT) return platform::PcErrorFromErrno(errno);
  return 0;
}

bool HasPay(const EmployeeRecord& record) {
  for (const PeriodTotals* earning :
       {&record.RegularPay, &record.VacationPay, &record.BonusPay, &record.CommissionPay,
        &record.ReportedTips, &record.CollectedTips}) {
    if (earning->Current != 0.0) return true;
  }
  return false;
}

bool PayInputsDiffer(const EmployeeRecord& a, const EmployeeRecord& b) {
  const EmployeeRecord inputs_a = InputsOnly(a);
  const EmployeeRecord inputs_b = InputsOnly(b);
  return std::memcmp(&inputs_a, &inputs_b, sizeof inputs_a) != 0;
}

}  // namespace payroll
