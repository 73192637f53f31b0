// Field helpers shared by the pay entry screens and the calculation box:
// entry fields on the record's own types (6-byte reals, 16-bit integers,
// short strings), the right-hand box's rows, and the calculator's answer
// stored into an amount field.
#ifndef PAYROLL_RUN_ENTRY_FIELDS_H_
#define PAYROLL_RUN_ENTRY_FIELDS_H_

#include <array>
#include <string>
#include <string_view>

#include "common/colors.h"
#include "common/screen/field.h"
#include "common/store/real.h"
#include "payroll_data/records.h"

namespace payroll_run {

inline constexpr int kEntryMessageRow = 25;

// The right-hand box: labels at column 50, amounts at column 65 of rows 2
// to 19 (fields 1 to 18), the net pay on row 20 and the date on row 21.
inline constexpr int kRightLabelColumn = 50;
inline constexpr int kAmountColumn = 65;
inline constexpr char kAmountMask[] = "######.##";
inline constexpr int kAmountFieldCount = 18;
inline constexpr int kNetPayRow = 20;
inline constexpr int kDateRow = 21;
inline constexpr char kDateLabel[] = "Date last paid: ";
// Labels of rows 2 to 13; rows 14 to 19 carry the employer's deduction labels.
inline constexpr std::array<const char*, 12> kAmountLabels = {
    "Regular",  "Bonus", "Commission", "Reported Tips", "Collected Tips", "Vacation",
    "Fed. Tax", "FICA",  "Medicare",   "State Tax",     "Local Tax",      "SDI Ded."};

// The amount of right-hand field 1..18 (row field + 1).
store::Real& AmountField(payroll::EmployeeRecord& record, int field);

// Entry fields over record members. Each draws (mode 'W') or edits the
// field at (column, row) with the regular and entered colours and message
// row 25, and returns the scan code of the key that left it (0 for 'W').
// The member is written only when the value changed, so bytes stay as read.
int EditNumber(char mode, int column, int row, store::Real& field, std::string_view mask,
               int& cursor);
int EditInteger(char mode, int column, int row, store::Int16& field, std::string_view mask,
                int& cursor);
// Mode 'W' of a text field: prompt, then the value fitted to the input
// positions (the mask's other characters kept).
void DrawTextField(int column, int row, std::string_view value, std::string_view mask);

template <int N>
int EditText(char mode, int column, int row, store::ShortString<N>& field, std::string_view mask,
             int& cursor) {
  if (mode == 'W') {
    const std::string shown = field.str();
    DrawTextField(column, row, shown, mask);
    return 0;
  }
  std::string value = field.str();
  int last_key = 0;
  screen::EditField(mode, column, row, kEntryMessageRow, common::Colors().Regular(),
                    common::Colors().Entered(), last_key, cursor, value, mask);
  if (value != field.str()) field = value;
  return last_key;
}

// F3: the pop-up calculator. When it hands back a number that the mask can
// show, the number, rounded to the mask's decimals, goes into the field and
// true is returned; a number too wide for the field is refused with the
// error tone.
bool TakeCalculatorResult(store::Real& field, std::string_view mask);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_ENTRY_FIELDS_H_
