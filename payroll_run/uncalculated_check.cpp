#include "payroll_run/uncalculated_check.h"

#include <cctype>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "payroll_data/uncalculated_pay.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

constexpr int kFirstListRow = 2;
constexpr int kLastListRow = 21;
constexpr int kQuestionRow = 23;
constexpr int kColumn = 4;

std::string Trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

std::vector<std::string> UncalculatedEmployees(payroll::EmployeeFiles& files,
                                               const std::string& work_file) {
  std::vector<std::string> lines;
  for (const std::string& code : payroll::ReadUncalculated(work_file)) {
    std::int32_t record_number = 0;
    if (!payroll::FindByCode(files, code, record_number)) continue;  // since renamed or removed
    payroll::EmployeeRecord record{};
    store::GetRec(files.data, record_number, &record);
    lines.push_back(record.EmployeeNo.str() + "  " + Trimmed(record.LastName.str()) + ", " +
                    Trimmed(record.FirstName.str()));
  }
  return lines;
}

bool AskPostUncalculated(payroll::EmployeeFiles& files, const std::string& work_file) {
  const std::vector<std::string> lines = UncalculatedEmployees(files, work_file);
  if (lines.empty()) return true;
  const std::uint8_t regular = common::Colors().Regular();
  screen::WriteAt(kColumn, 1, "Pay kept without a calculation of its taxes:", regular);
  const std::size_t room = kLastListRow - kFirstListRow + 1;
  for (std::size_t i = 0; i < lines.size() && i < room; ++i) {
    const bool last_row = i + 1 == room && lines.size() > room;
    const std::string text =
        last_row ? "... and " + std::to_string(lines.size() - i) + " more" : lines[i];
    screen::WriteAt(kColumn + 2, kFirstListRow + static_cast<int>(i), text, regular);
  }
  platform::ErrorTone();
  screen::WriteAt(kColumn, kQuestionRow,
                  std::to_string(lines.size()) +
                      (lines.size() == 1 ? " employee has" : " employees have") +
                      " pay that was not calculated: post anyway? (Y/N)",
                  regular);
  char answer = 0;
  while (answer != 'Y' && answer != 'N') {
    answer = static_cast<char>(std::toupper(screen::ReadKey().ch));
  }
  for (int row = 1; row <= kQuestionRow; ++row) screen::ClearToEndOfLine(1, row, regular);
  return answer == 'Y';
}

}  // namespace payroll_run
