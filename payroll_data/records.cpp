#include "payroll_data/records.h"

namespace payroll {

std::string DeductionLabelText(const EmployerRecord& employer, int number) {
  if (number < 1 || number > static_cast<int>(employer.DeductionLabels.size())) return ".";
  std::string label = employer.DeductionLabels[static_cast<std::size_t>(number - 1)].str();
  // Trailing blanks go first, so a short label sits right against its period.
  std::size_t end = label.find_last_not_of(' ');
  label.erase(end == std::string::npos ? 0 : end + 1);
  if (label.size() > 8) label.resize(8);
  return label + ".";
}

}  // namespace payroll
