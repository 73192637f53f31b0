#include "payroll_data/employee_find.h"

#include "common/colors.h"
#include "common/help_boxes.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "platform/console.h"

namespace payroll {
namespace {

constexpr int kLastEmployeeRow = 21;
constexpr int kMessageRow = 25;
constexpr char kCodeMask[] = "Employee No: >>>>>";
constexpr int kCodeColumn = 8;
constexpr int kCodeRow = 4;
constexpr char kLastNameMask[] = "Last Name: ####################";
constexpr char kFirstNameMask[] = "First Name: ####################";
constexpr int kLastNameColumn = 8;
constexpr int kFirstNameColumn = 40;
constexpr int kNameRow = 6;
constexpr int kNameHelpBox = 2;
constexpr int kCodeNotFoundBox = 21;

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void ClearEmployeeArea() {
  screen::HideCursor();
  const std::uint8_t regular = common::Colors().Regular();
  for (int row = 1; row <= kLastEmployeeRow; ++row) screen::ClearToEndOfLine(1, row, regular);
}

std::string AskEmployeeCode(EmployeeFiles& files, std::string code, std::int32_t& record_number) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::uint8_t entered = common::Colors().Entered();
  int cursor = 0;
  while (true) {
    int last_key = 0;
    screen::EditField('W', kCodeColumn, kCodeRow, kMessageRow, regular, entered, last_key, cursor,
                      code, kCodeMask);
    screen::ShowCursor();
    screen::EditField('R', kCodeColumn, kCodeRow, kMessageRow, regular, entered, last_key, cursor,
                      code, kCodeMask);
    screen::HideCursor();
    if (IsBlank(code)) return code;
    std::int32_t found = 0;
    if (FindByCode(files, code, found)) {
      record_number = found;
      return code;
    }
    common::ShowHelpBox(kCodeNotFoundBox);
    // The code is offered again with the cursor after it, where Backspace
    // clears it as the box says (typing at its start would overwrite it).
    const std::size_t end = code.find_last_not_of(' ');
    cursor = end == std::string::npos ? 0 : static_cast<int>(end) + 1;
  }
}

bool AskEmployeeName(EmployeeFiles& files, std::int32_t& record_number) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::uint8_t entered = common::Colors().Entered();
  ClearEmployeeArea();
  screen::WriteAt(8, 10, "Enter the last name and first name if known.", regular);
  screen::WriteAt(8, 11, "Press the F10 key to find Employee.  F1 key for help.", regular);
  std::string names[2];
  const int columns[2] = {kLastNameColumn, kFirstNameColumn};
  const char* const masks[2] = {kLastNameMask, kFirstNameMask};
  int last_key = 0;
  int cursor = 0;
  for (int field = 0; field < 2; ++field) {
    screen::EditField('W', columns[field], kNameRow, kMessageRow, regular, entered, last_key,
                      cursor, names[field], masks[field]);
  }
  int field = 0;
  while (true) {
    cursor = 0;
    screen::ShowCursor();
    screen::EditField('R', columns[field], kNameRow, kMessageRow, regular, entered, last_key,
                      cursor, names[field], masks[field]);
    if (last_key == platform::kScanF10 || last_key == platform::kScanEsc) break;
    if (last_key == platform::kScanEnter || last_key == platform::kScanDown ||
        last_key == platform::kScanUp) {
      field = 1 - field;
    } else if (last_key == platform::kScanF1) {
      common::ShowHelpBox(kNameHelpBox);
    }
  }
  screen::HideCursor();
  return FindByName(files, NameKey(names[0], names[1]), record_number);
}

std::int32_t FindEmployee(EmployeeFiles& files, EmployeeRecord& record,
                          std::int32_t current_record_number, const ShowEmployeeFn& show,
                          char* found_in) {
  if (found_in != nullptr) *found_in = 0;
  ClearEmployeeArea();
  if (store::UsedRecCount(files.data) == 0) {
    screen::ErrorTone();
    if (current_record_number > 0) show(record);
    return current_record_number;
  }
  std::int32_t found = 0;
  const std::string code = AskEmployeeCode(files, std::string(kCodeKeyLength, ' '), found);
  // A blank code: look the employee up by name instead.
  if (IsBlank(code) && !AskEmployeeName(files, found)) {
    // Only an index out of step with the data file gets here.
    if (current_record_number > 0) show(record);
    return current_record_number;
  }
  if (found_in != nullptr) *found_in = IsBlank(code) ? 'N' : 'C';
  store::GetRec(files.data, found, &record);
  ClearEmployeeArea();
  show(record);
  return found;
}

}  // namespace payroll
