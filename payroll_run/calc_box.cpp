#include "payroll_run/calc_box.h"

#include <cstdio>
#include <string>

#include "common/colors.h"
#include "common/help_boxes.h"
#include "common/screen/text.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/entry_fields.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;

constexpr int kLeft = 48;
constexpr int kTop = 1;
constexpr int kRight = 75;
constexpr int kBottom = 21;
constexpr int kTitleColumn = 53;
constexpr char kTitle[] = "< F9 to Calculate >";
constexpr int kNonEmployeeStartField = 18;  // deduction 6, where their pay goes
constexpr int kEditingKeysBox = 2;
constexpr int kMessageRow = 25;

void DrawNetPay(EmployeeRecord& record) {
  record.NetPay.Current = payroll::NetPayOf(record);
  int cursor = 0;
  EditNumber('W', kAmountColumn, kNetPayRow, record.NetPay.Current, kAmountMask, cursor);
}

std::string Amount(double dollars) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", dollars);
  return text;
}

// Pre-tax deductions make the income-tax wage smaller than the gross: row 25
// says so while the pay stands as the last F9 calculated it.
void DrawTaxableWage(const EmployeeRecord& record, const EntryState& state,
                     const PayEntryContext& context) {
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  if (context.companion == nullptr || !state.calculated ||
      payroll::PayInputsDiffer(record, state.last_calculated)) {
    return;
  }
  const std::string taxable = Amount(context.companion->FederalWages.Current);
  const std::string gross = Amount(payroll::TaxableGross(record));
  if (taxable == gross) return;
  screen::WriteAt(2, kMessageRow,
                  "Taxable wage " + taxable + ": the gross " + gross + " less pre-tax deductions",
                  regular);
}

void DrawBox(EmployeeRecord& record, const PayEntryContext& context) {
  const std::uint8_t regular = common::Colors().Regular();
  screen::Box(kLeft, kTop, kRight, kBottom, kActiveFrameAttr);
  screen::WriteAt(kTitleColumn, kTop, kTitle, kActiveFrameAttr);
  for (std::size_t index = 0; index < kAmountLabels.size(); ++index) {
    screen::WriteAt(kRightLabelColumn, 2 + static_cast<int>(index), kAmountLabels[index], regular);
  }
  for (int deduction = 0; deduction < 6; ++deduction) {
    screen::WriteAt(kRightLabelColumn, 14 + deduction, DeductionLabel(context.employer, deduction),
                    regular);
  }
  screen::WriteAt(kRightLabelColumn, kNetPayRow, "Net Pay", regular);
  screen::WriteAt(kRightLabelColumn, kDateRow, kDateLabel + record.DateLastPaid.str(), regular);
}

bool IsPayTypeN(const EmployeeRecord& record) { return record.PayType.str() == "N"; }

// One pass; returns the key that ended it (0 when the display pass ran past
// the last field).
int CalculationPass(EmployeeRecord& record, EntryState& state, bool is_display_pass,
                    const PayEntryContext& context) {
  int field = IsPayTypeN(record) ? kNonEmployeeStartField : 1;
  int cursor = 0;
  while (true) {
    DrawNetPay(record);
    const int row = field + 1;
    const int key = EditNumber(state.number_mode, kAmountColumn, row, AmountField(record, field),
                               kAmountMask, cursor);
    if (key == platform::kScanF3 && TakeCalculatorResult(AmountField(record, field), kAmountMask)) {
      int draw_cursor = 0;
      EditNumber('W', kAmountColumn, row, AmountField(record, field), kAmountMask, draw_cursor);
    }
    if (key == platform::kScanF1) {
      common::ShowHelpBox(kEditingKeysBox);
    } else if (key == platform::kScanF9) {
      CalculateNow(record, state, context);
    } else if (key == platform::kScanUp) {
      field = field == 1 ? kAmountFieldCount : field - 1;
      cursor = 0;
    } else if (key == platform::kScanDown || key == platform::kScanEnter) {
      if (is_display_pass && field == kAmountFieldCount) return key;
      field = field == kAmountFieldCount ? 1 : field + 1;
      cursor = 0;
    } else if (key == platform::kScanF10 || key == platform::kScanEsc ||
               key == platform::kScanPgUp || key == platform::kScanPgDn) {
      // The amount just typed counts: the driver tests this net pay.
      DrawNetPay(record);
      return key;
    } else if (is_display_pass) {
      if (field == kAmountFieldCount) return key;
      ++field;
    }
  }
}

}  // namespace

void CalculateNow(EmployeeRecord& record, EntryState& state, const PayEntryContext& context) {
  if (payroll::CalculatePay(record, context.companion, context.tables) ==
      payroll::PayCalculation::kNoW4Tables) {
    // Nothing changed: the entry is not calculated and keeps what it had.
    const std::uint8_t regular = common::Colors().Regular();
    screen::ErrorTone();
    screen::ClearToEndOfLine(1, kMessageRow, regular);
    screen::WriteAt(2, kMessageRow, payroll::kNoW4TablesMessage, regular);
    screen::WaitForAnyKey();
    screen::ClearToEndOfLine(1, kMessageRow, regular);
    return;
  }
  DrawNetPay(record);
  record.DateLastPaid = context.working_date;
  ShowEmployee(record, false, context);
  state.calculated = true;
  state.last_calculated = record;
  DrawTaxableWage(record, state, context);
}

void CalculationBox(EmployeeRecord& record, EntryState& state, const PayEntryContext& context) {
  DrawBox(record, context);
  DrawTaxableWage(record, state, context);
  state.text_mode = 'W';
  state.number_mode = 'W';
  for (bool is_display_pass : {true, false}) {
    const int key = CalculationPass(record, state, is_display_pass, context);
    if (key == platform::kScanPgUp || key == platform::kScanPgDn) {
      state.EntryStep = kStepLeftBox;
    } else if (key == platform::kScanF10) {
      state.EntryStep = kStepKeep;
      if (IsPayTypeN(record) && record.DeductionsCurrent[5] < 0) {
        record.DateLastPaid = context.working_date;
        ShowEmployee(record, false, context);
      }
    } else {
      state.EntryStep = kStepDiscard;
    }
    state.text_mode = 'R';
    state.number_mode = 'L';
  }
  screen::Box(kLeft, kTop, kRight, kBottom, kIdleFrameAttr);
}

}  // namespace payroll_run
