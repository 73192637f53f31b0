// The pay entry screens for one employee: the two boxes that show an
// employee (left: code, names, hours, rates and tax settings; right: the
// period's amounts), the entry in the left-hand box, and the driver that
// moves between the left-hand box and the calculation box until the entry
// is kept or discarded. Run by the lookup, which saves or rereads the record.
#ifndef PAYROLL_RUN_PAY_ENTRY_H_
#define PAYROLL_RUN_PAY_ENTRY_H_

#include <string>
#include <string_view>

#include "payroll_data/records.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/company_check.h"

namespace payroll_run {

// What the screens need of the company and the session.
struct PayEntryContext {
  const payroll::EmployerRecord& employer;  // the six deduction labels
  payroll::TaxTables tables;                // for F9
  bool is_california = false;               // the state table's code is "CA"
  std::string working_date;                 // stamped as the date last paid
  // The employee's companion record while an entry runs (its W-4 and the
  // taxable wages F9 records), kept with the employee; null: none.
  payroll::EmployeeCompanion* companion = nullptr;
};
PayEntryContext MakePayEntryContext(const CompanyRecords& company, std::string_view working_date);

// The entry driver's state, shared by the left-hand box and the calculation
// box. EntryStep: 1 left-hand box, 2 calculation box, 4 finish and keep,
// 5 finish and discard. The field modes of text and of number fields are
// 'W' during a box's display pass and 'R' / 'L' during its edit pass.
inline constexpr int kStepLeftBox = 1;
inline constexpr int kStepCalculationBox = 2;
inline constexpr int kStepKeep = 4;
inline constexpr int kStepDiscard = 5;
struct EntryState {
  int EntryStep = kStepLeftBox;
  char text_mode = 'W';
  char number_mode = 'W';
  // Whether F9 ran in this entry, and the record as it left the calculation.
  bool calculated = false;
  payroll::EmployeeRecord last_calculated{};
};

// Frame colours: light grey on black, white on black while a box is active.
inline constexpr std::uint8_t kIdleFrameAttr = 0x07;
inline constexpr std::uint8_t kActiveFrameAttr = 0x0F;

// "Hourly      ", "Salary      ", "Commission  ", "Non-Employee" by the
// first character of the pay type; empty for any other type.
std::string PayTypeName(const payroll::EmployeeRecord& record);
// "Weekly", "Biweekly", ... for 52, 26, 24, 12, 4, 2; empty otherwise.
std::string PayPeriodName(int pay_periods);
// A deduction label as the right-hand box shows it: trailing blanks
// removed, the first 8 characters, then ".".
std::string DeductionLabel(const payroll::EmployerRecord& employer, int deduction_index);

// Draws the employee. both: the left-hand box with every field, and the
// right-hand frame and labels; otherwise only the left-hand frame. Always
// the date last paid line (an empty date becomes "00/00/00" in the record),
// the right-hand amounts and the net pay (NetPay.Current recomputed).
void ShowEmployee(payroll::EmployeeRecord& record, bool both, const PayEntryContext& context);

// The left-hand box: a display pass, then the edit pass over its 21 fields
// until F10 (EntryStep 4), Esc (5), PgUp or PgDn (2). Refuses values not
// allowed in the marital status, pay period and exempt fields with their
// help boxes; F2, F1 and F3 (calculator) as the fields offer them. On the
// way out computes the gross pay and shows it in the right-hand box.
void LeftBoxEntry(payroll::EmployeeRecord& record, EntryState& state,
                  const PayEntryContext& context);

// The entry driver: the left-hand box, the calculation box, back and forth
// until F10 or Esc in either; a negative net pay when the calculation box is
// left brings help box 14 and one more visit to it. Ends with the employee
// shown again and the key reminder lines cleared. True to keep the record.
//
// uncalculated, when given, says on the way in whether the employee's pay
// was kept without its taxes before, and on the way out (when kept) whether
// it still is: its hours or amounts changed after the last F9 of this entry,
// or, with no F9, changed in this entry or were uncalculated before. Keeping
// such an entry with F10 first asks "Calculate the taxes now? (Y/N)" on row
// 25: Y calculates as F9 does and opens the calculation box; N keeps it.
bool PayEntry(payroll::EmployeeRecord& record, const PayEntryContext& context,
              bool* uncalculated = nullptr);

// The question of an uncalculated entry's F10.
inline constexpr char kCalculateNowQuestion[] = "Calculate the taxes now? (Y/N)";

}  // namespace payroll_run

#endif  // PAYROLL_RUN_PAY_ENTRY_H_
