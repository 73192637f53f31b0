// The left-hand box's 21 fields, in entry order (row, column, prompt and
// mask as the operator sees them):
//    1- 5  hours, commission and vacation hours       rows 5-9, column 5
//    6- 7  federal and state marital status           row 10, columns 5 and 33
//    8     pay periods per year (name beside it)      row 11
//    9-11  the three pay rates                        rows 12-14
//   12-14  federal, state and California allowances   rows 15-16
//   15-19  the five exempt flags                      rows 17-18
//   20-21  additional federal and state withholding   rows 19-20
// Field 14 exists only for a company whose state table is California's.
#include "payroll_run/pay_entry.h"

#include <array>
#include <cctype>
#include <initializer_list>

#include "common/colors.h"
#include "common/help_boxes.h"
#include "common/screen/text.h"
#include "payroll_data/employee_find.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_run/calc_box.h"
#include "payroll_run/entry_fields.h"
#include "payroll_run/lookup.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;

constexpr int kLeftBoxLeft = 3;
constexpr int kLeftBoxRight = 42;
constexpr int kRightBoxLeft = 48;
constexpr int kRightBoxRight = 75;
constexpr int kBoxTop = 1;
constexpr int kBoxBottom = 21;
constexpr int kFieldCount = 21;
constexpr int kCaliforniaField = 14;
constexpr int kPayPeriodField = 8;
constexpr int kPayPeriodNameColumn = 17;
constexpr int kPayPeriodNameRow = 11;
constexpr int kPayPeriodNameWidth = 13;  // "(Semimonthly)"
constexpr int kPayTypeColumn = 25;
constexpr int kPayTypeWidth = 12;
constexpr int kEditingKeysBox = 2;
constexpr int kNegativeNetPayBox = 14;

enum class Kind { kNumber, kInteger, kText };

struct LeftField {
  int row;
  int column;
  const char* mask;
  Kind kind;
  int help_box;        // 0: none
  bool help_on_f2_only;  // the box is no refusal, only help
  bool has_calculator;
};

constexpr std::array<LeftField, kFieldCount + 1> kLeftFields = {{
    {},
    {5, 5, "Regular Hours Worked:       ####.###", Kind::kNumber, 0, false, true},
    {6, 5, "Overtime One Hours Worked:  ####.###", Kind::kNumber, 0, false, true},
    {7, 5, "Overtime Two Hours Worked:  ####.###", Kind::kNumber, 0, false, true},
    {8, 5, "Commission Paid:           ######.##", Kind::kNumber, 0, false, true},
    {9, 5, "Vacation Hours:             ####.###", Kind::kNumber, 0, false, true},
    {10, 5, "Marital Status Fed : >", Kind::kText, 5, false, false},
    {10, 33, "State: >", Kind::kText, 16, false, false},
    {11, 5, "Pay Period:                       ##", Kind::kInteger, 17, false, false},
    {12, 5, "Pay Rate:                   #####.##", Kind::kNumber, 26, true, true},
    {13, 5, "Overtime Rate One:          #####.##", Kind::kNumber, 26, true, true},
    {14, 5, "Rate Two:                   #####.##", Kind::kNumber, 26, true, true},
    {15, 5, "Number of Exemptions Federal :    ##", Kind::kInteger, 25, true, false},
    {16, 5, "State: ##", Kind::kInteger, 25, true, false},
    {16, 22, "California DE-4: ##", Kind::kInteger, 25, true, false},
    {17, 5, "Witholding Exempt? (Y/N)  Federal: >", Kind::kText, 22, false, false},
    {18, 5, "FICA: >", Kind::kText, 22, false, false},
    {18, 15, "State: >", Kind::kText, 22, false, false},
    {18, 25, "Local: >", Kind::kText, 22, false, false},
    {18, 35, "SDI: >", Kind::kText, 22, false, false},
    {19, 5, "Additional W/H Federal:     #####.##", Kind::kNumber, 25, true, true},
    {20, 5, "Additional W/H State:       #####.##", Kind::kNumber, 25, true, true},
}};

store::Real& NumberField(EmployeeRecord& record, int field) {
  switch (field) {
    case 1: return record.RegularHours.Current;
    case 2: return record.OvertimeOneHours.Current;
    case 3: return record.OvertimeTwoHours.Current;
    case 4: return record.CommissionPay.Current;
    case 5: return record.VacationHours.Current;
    case 9: return record.PayRate;
    case 10: return record.OvertimeRateOne;
    case 11: return record.RateTwo;
    case 20: return record.AddlFedWithholding;
    default: return record.AddlStateWithholding;
  }
}

store::Int16& IntegerField(EmployeeRecord& record, int field) {
  switch (field) {
    case 8: return record.PayPeriods;
    case 12: return record.FedExemptions;
    case 13: return record.StateExemptions;
    // The California field holds the estimated-deduction allowances, which
    // the California withholding reads and no other field reaches.
    default: return record.StateExtraAllowances;
  }
}

payroll::Flag& TextField(EmployeeRecord& record, int field) {
  switch (field) {
    case 6: return record.FedMaritalStatus;
    case 7: return record.StateMaritalStatus;
    case 15: return record.FedExempt;
    case 16: return record.FicaExempt;
    case 17: return record.StateExempt;
    case 18: return record.LocalExempt;
    default: return record.SdiExempt;
  }
}

// Draws or edits left-hand field `field`; returns the key that left it.
int RunLeftField(EmployeeRecord& record, int field, const EntryState& state, int& cursor) {
  const LeftField& f = kLeftFields[static_cast<std::size_t>(field)];
  switch (f.kind) {
    case Kind::kNumber:
      return EditNumber(state.number_mode, f.column, f.row, NumberField(record, field), f.mask,
                        cursor);
    case Kind::kInteger:
      return EditInteger(state.number_mode, f.column, f.row, IntegerField(record, field), f.mask,
                         cursor);
    case Kind::kText:
      break;
  }
  return EditText(state.text_mode, f.column, f.row, TextField(record, field), f.mask, cursor);
}

bool IsAllowed(EmployeeRecord& record, int field) {
  auto one_of = [](const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed) {
      if (value == a) return true;
    }
    return false;
  };
  switch (field) {
    case 6: return one_of(record.FedMaritalStatus.str(), {"M", "S"});
    case 7: return one_of(record.StateMaritalStatus.str(), {"M", "S", "H"});
    case 8: return !PayPeriodName(record.PayPeriods).empty();
    case 15: case 16: case 17: case 18: case 19:
      return one_of(TextField(record, field).str(), {"Y", "N"});
    default: return true;
  }
}

void DrawPayPeriodName(const EmployeeRecord& record) {
  std::string text = "(" + PayPeriodName(record.PayPeriods) + ")";
  // Blanks over what a longer name left behind.
  text.resize(kPayPeriodNameWidth, ' ');
  screen::WriteAt(kPayPeriodNameColumn, kPayPeriodNameRow, text, common::Colors().Regular());
}

void DrawIdentity(EmployeeRecord& record) {
  int cursor = 0;
  EditText('W', 5, 2, record.EmployeeNo, "Employee No: >>>>>", cursor);
  std::string type_name = PayTypeName(record);
  type_name.resize(kPayTypeWidth, ' ');
  screen::WriteAt(kPayTypeColumn, 2, type_name, common::Colors().Regular());
  EditText('W', 5, 3, record.LastName, "Last Name: ####################", cursor);
  EditText('W', 5, 4, record.FirstName, "First Name: ####################", cursor);
}

// One pass over the left-hand fields. The display pass draws every field
// and ends after field 21; the edit pass ends on F10, Esc, PgUp or PgDn.
// Returns the key that ended it (0 for the display pass).
int LeftBoxPass(EmployeeRecord& record, const EntryState& state, bool is_display_pass,
                const PayEntryContext& context) {
  int field = 1;
  int cursor = 0;
  int last_key = 0;
  while (true) {
    if (field == kCaliforniaField && !context.is_california) {
      // Not there: the key that brought the cursor here carries it on.
      field = last_key == platform::kScanUp ? field - 1 : field + 1;
      continue;
    }
    const LeftField& f = kLeftFields[static_cast<std::size_t>(field)];
    last_key = RunLeftField(record, field, state, cursor);
    if (!is_display_pass) {
      if (f.help_box != 0 && last_key == platform::kScanF2) common::ShowHelpBox(f.help_box);
      if (f.help_box != 0 && !f.help_on_f2_only && !IsAllowed(record, field)) {
        common::ShowHelpBox(f.help_box);
        cursor = 0;  // the refused value is offered again from its start
        continue;    // and the cursor stays until the value is allowed
      }
      if (f.has_calculator && last_key == platform::kScanF3 &&
          TakeCalculatorResult(NumberField(record, field), f.mask)) {
        int draw_cursor = 0;
        EditNumber('W', f.column, f.row, NumberField(record, field), f.mask, draw_cursor);
      }
    }
    if (field == kPayPeriodField) DrawPayPeriodName(record);

    if (last_key == platform::kScanEnter || last_key == platform::kScanDown) {
      if (is_display_pass && field == kFieldCount) return last_key;
      field = field == kFieldCount ? 1 : field + 1;
      cursor = 0;
    } else if (last_key == platform::kScanUp) {
      field = field == 1 ? kFieldCount : field - 1;
      cursor = 0;
    } else if (last_key == platform::kScanF1) {
      common::ShowHelpBox(kEditingKeysBox);
    } else if (is_display_pass) {
      if (field == kFieldCount) return last_key;
      ++field;
    } else if (last_key == platform::kScanF10 || last_key == platform::kScanEsc ||
               last_key == platform::kScanPgUp || last_key == platform::kScanPgDn) {
      return last_key;
    }
  }
}

void SetStepByKey(EntryState& state, int key) {
  if (key == platform::kScanEsc) {
    state.EntryStep = kStepDiscard;
  } else if (key == platform::kScanF10) {
    state.EntryStep = kStepKeep;
  } else if (key == platform::kScanPgUp || key == platform::kScanPgDn) {
    state.EntryStep = kStepCalculationBox;
  }
}

// The question of an uncalculated entry's F10, on row 25: true for Y, false
// for N; other keys are passed over.
bool AskCalculateNow() {
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(1, 25, regular);
  screen::WriteAt(2, 25, kCalculateNowQuestion, regular);
  while (true) {
    const char answer = static_cast<char>(std::toupper(screen::ReadKey().ch));
    if (answer == 'Y' || answer == 'N') {
      screen::ClearToEndOfLine(1, 25, regular);
      return answer == 'Y';
    }
  }
}

}  // namespace

PayEntryContext MakePayEntryContext(const CompanyRecords& company, std::string_view working_date) {
  return PayEntryContext{company.employer,
                         payroll::TaxTables{company.federal, company.state, company.local,
                                            company.has_federal_w4 ? &company.federal_w4 : nullptr,
                                            &company.employer_w4},
                         company.state.StateCode.str() == "CA", std::string(working_date)};
}

std::string PayTypeName(const EmployeeRecord& record) {
  const std::string type = record.PayType.str();
  if (type.empty()) return "";
  switch (type[0]) {
    case 'H': return "Hourly      ";
    case 'S': return "Salary      ";
    case 'C': return "Commission  ";
    case 'N': return "Non-Employee";
    default: return "";
  }
}

std::string PayPeriodName(int pay_periods) {
  switch (pay_periods) {
    case 52: return "Weekly";
    case 26: return "Biweekly";
    case 24: return "Semimonthly";
    case 12: return "Monthly";
    case 4: return "Quarterly";
    case 2: return "Semiannual";
    default: return "";
  }
}

std::string DeductionLabel(const payroll::EmployerRecord& employer, int deduction_index) {
  std::string label = employer.DeductionLabels[static_cast<std::size_t>(deduction_index)].str();
  const std::size_t end = label.find_last_not_of(' ');
  label.resize(end == std::string::npos ? 0 : end + 1);
  return label.substr(0, 8) + ".";
}

void ShowEmployee(EmployeeRecord& record, bool both, const PayEntryContext& context) {
  screen::SetTextAttr(kIdleFrameAttr);
  screen::HideCursor();
  screen::Box(kLeftBoxLeft, kBoxTop, kLeftBoxRight, kBoxBottom, kIdleFrameAttr);
  const std::uint8_t regular = common::Colors().Regular();
  if (both) {
    DrawIdentity(record);
    const EntryState display;  // both modes 'W'
    for (int field = 1; field <= kFieldCount; ++field) {
      if (field == kCaliforniaField && !context.is_california) continue;
      int cursor = 0;
      RunLeftField(record, field, display, cursor);
    }
    DrawPayPeriodName(record);
    screen::Box(kRightBoxLeft, kBoxTop, kRightBoxRight, kBoxBottom, kIdleFrameAttr);
    for (std::size_t index = 0; index < kAmountLabels.size(); ++index) {
      screen::WriteAt(kRightLabelColumn, 2 + static_cast<int>(index), kAmountLabels[index], regular);
    }
    for (int deduction = 0; deduction < 6; ++deduction) {
      screen::WriteAt(kRightLabelColumn, 14 + deduction, DeductionLabel(context.employer, deduction),
                      regular);
    }
    screen::WriteAt(kRightLabelColumn, kNetPayRow, "Net Pay", regular);
  }
  std::string date = record.DateLastPaid.str();
  if (date.find_first_not_of(' ') == std::string::npos) {
    record.DateLastPaid = "00/00/00";
    date = "00/00/00";
  }
  screen::WriteAt(kRightLabelColumn, kDateRow, kDateLabel + date, regular);
  for (int field = 1; field <= kAmountFieldCount; ++field) {
    int cursor = 0;
    EditNumber('W', kAmountColumn, field + 1, AmountField(record, field), kAmountMask, cursor);
  }
  record.NetPay.Current = payroll::NetPayOf(record);
  int cursor = 0;
  EditNumber('W', kAmountColumn, kNetPayRow, record.NetPay.Current, kAmountMask, cursor);
}

void LeftBoxEntry(EmployeeRecord& record, EntryState& state, const PayEntryContext& context) {
  state.text_mode = 'W';
  state.number_mode = 'W';
  screen::HideCursor();
  DrawCommandLine(false);
  const std::uint8_t lotus = common::Colors().Lotus();
  screen::WriteAt(6, 23, " PgUp/PgDn Side to Side, Up-Arrow for Previous, Down-Arrow or Return ",
                  lotus);
  screen::WriteAt(6, 24, " for Next, F1 & F2 for HELP, F3 for Calculator, F10 When Done        ",
                  lotus);
  DrawIdentity(record);
  screen::Box(kLeftBoxLeft, kBoxTop, kLeftBoxRight, kBoxBottom, kActiveFrameAttr);

  for (bool is_display_pass : {true, false}) {
    const int key = LeftBoxPass(record, state, is_display_pass, context);
    SetStepByKey(state, key);
    state.text_mode = 'R';
    state.number_mode = 'L';
    screen::ShowCursor();
  }

  screen::SetTextAttr(kIdleFrameAttr);
  screen::HideCursor();
  screen::Box(kLeftBoxLeft, kBoxTop, kLeftBoxRight, kBoxBottom, kIdleFrameAttr);
  payroll::ComputeGross(record);
  int cursor = 0;
  EditNumber('W', kAmountColumn, 2, record.RegularPay.Current, kAmountMask, cursor);
}

bool PayEntry(EmployeeRecord& record, const PayEntryContext& context, bool* uncalculated) {
  const EmployeeRecord at_start = record;
  const bool was_uncalculated = uncalculated != nullptr && *uncalculated;
  EntryState state;
  bool keep_uncalculated = false;
  while (state.EntryStep != kStepKeep && state.EntryStep != kStepDiscard) {
    if (state.EntryStep == kStepLeftBox) {
      LeftBoxEntry(record, state, context);
    } else {
      CalculationBox(record, state, context);
      if (record.NetPay.Current < 0) {
        common::ShowHelpBox(kNegativeNetPayBox);
        CalculationBox(record, state, context);
      }
    }
    if (state.EntryStep == kStepKeep) {
      keep_uncalculated =
          payroll::HasPay(record) &&
          (state.calculated ? payroll::PayInputsDiffer(record, state.last_calculated)
                            : was_uncalculated || payroll::PayInputsDiffer(record, at_start));
      if (keep_uncalculated && AskCalculateNow()) {
        CalculateNow(record, state, context);
        keep_uncalculated = false;
        state.EntryStep = kStepCalculationBox;
      }
    }
  }
  if (uncalculated != nullptr && state.EntryStep == kStepKeep) *uncalculated = keep_uncalculated;
  payroll::ClearEmployeeArea();
  ShowEmployee(record, true, context);
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(3, 23, regular);
  screen::ClearToEndOfLine(3, 24, regular);
  screen::ClearToEndOfLine(1, 25, regular);
  return state.EntryStep == kStepKeep;
}

}  // namespace payroll_run
