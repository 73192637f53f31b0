#include "payroll_run/entry_fields.h"

#include <cstdint>
#include <cstdlib>

#include "common/screen/calculator.h"
#include "common/screen/text.h"

namespace payroll_run {

store::Real& AmountField(payroll::EmployeeRecord& record, int field) {
  switch (field) {
    case 1: return record.RegularPay.Current;
    case 2: return record.BonusPay.Current;
    case 3: return record.CommissionPay.Current;
    case 4: return record.ReportedTips.Current;
    case 5: return record.CollectedTips.Current;
    case 6: return record.VacationPay.Current;
    case 7: return record.FedTax.Current;
    case 8: return record.FicaTax.Current;
    case 9: return record.MedicareTax.Current;
    case 10: return record.StateTax.Current;
    case 11: return record.LocalTax.Current;
    case 12: return record.SdiTax.Current;
    default: return record.DeductionsCurrent[static_cast<std::size_t>(field - 13)];
  }
}

int EditNumber(char mode, int column, int row, store::Real& field, std::string_view mask,
               int& cursor) {
  const double before = field;
  double value = before;
  int last_key = 0;
  screen::EditField(mode, column, row, kEntryMessageRow, common::Colors().Regular(),
                    common::Colors().Entered(), last_key, cursor, value, mask);
  if (value != before) field = value;
  return last_key;
}

int EditInteger(char mode, int column, int row, store::Int16& field, std::string_view mask,
                int& cursor) {
  const std::int16_t before = field;
  std::int16_t value = before;
  int last_key = 0;
  screen::EditField(mode, column, row, kEntryMessageRow, common::Colors().Regular(),
                    common::Colors().Entered(), last_key, cursor, value, mask);
  if (value != before) field = value;
  return last_key;
}

bool TakeCalculatorResult(store::Real& field, std::string_view mask) {
  const screen::CalculatorResult result = screen::PopUpCalculator();
  if (!result.taken) return false;
  // The mask part after the prompt, e.g. "####.###" of "Hours: ####.###".
  const std::size_t first = mask.find_first_of("#><&~");
  const std::string shown = screen::FormatRealForMask(result.value, mask.substr(first));
  if (shown.find('*') != std::string::npos) {
    screen::ErrorTone();
    return false;
  }
  // What the field shows is what is kept: no fractions of a cent behind it.
  field = std::strtod(shown.c_str(), nullptr);
  return true;
}

}  // namespace payroll_run
