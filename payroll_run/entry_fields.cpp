#include "payroll_run/entry_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/screen/calculator.h"
#include "common/screen/text.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

// Display-only fields ('W') are drawn here rather than through the screen
// kit's entry field: the lookup draws some forty of them for each employee
// it shows, and the kit lays the mask out and formats through the C library
// on every call. The output is the kit's, cell for cell (checked by the
// tests against EditField).
struct MaskParts {
  std::string_view prompt;
  std::string_view field;  // from the first input character on
};

bool IsInputChar(char ch) {
  switch (ch) {
    case '#': case '>': case '<': case '&': case '~': return true;
    default: return false;
  }
}

MaskParts SplitMask(std::string_view mask) {
  std::size_t first = 0;
  while (first < mask.size() && !IsInputChar(mask[first])) ++first;
  return {mask.substr(0, first), mask.substr(first)};
}

void WriteField(int column, int row, const MaskParts& parts, std::string_view field_text) {
  const common::ColorScheme& colors = common::Colors();
  platform::Screen& screen = platform::TheScreen();
  screen.Write(column, row, parts.prompt, colors.Regular());
  screen.Write(column + static_cast<int>(parts.prompt.size()), row, field_text, colors.Entered());
}

// A number right-aligned over the span from the first to the last input
// character (the "." of "####.###" included), with the span's fixed
// decimals. False when the fast form does not apply (no fixed decimals, a
// huge or non-finite value, or a number too wide), so the kit draws it.
bool FormatNumber(double value, std::string_view field, char* out, std::size_t& span) {
  std::size_t last = field.size();
  while (last > 0 && !IsInputChar(field[last - 1])) --last;
  if (last == 0 || last > 32) return false;
  span = last;
  const std::size_t point = field.find('.');
  int decimals = 0;
  if (point != std::string_view::npos && point < span) {
    decimals = static_cast<int>(span - point - 1);
    if (field.find('.', point + 1) < span) return false;
  }
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  if (decimals > 6) return false;
  const double scaled = value * kScale[decimals];
  if (!(std::fabs(scaled) < 1e15)) return false;
  // The kit's rounding: halves away from zero, nudged past binary error.
  long long units = static_cast<long long>(std::round(scaled + std::copysign(1e-6, scaled)));
  const bool negative = units < 0;
  if (negative) units = -units;
  char digits[40];  // least significant first
  std::size_t length = 0;
  for (int place = 0;; ++place) {
    if (place == decimals && decimals > 0) digits[length++] = '.';
    digits[length++] = static_cast<char>('0' + units % 10);
    units /= 10;
    if (place >= decimals && units == 0) break;
  }
  if (negative) digits[length++] = '-';  // a value that rounds to 0 has none
  if (length > span) return false;
  std::size_t at = 0;
  for (; at < span - length; ++at) out[at] = ' ';
  for (std::size_t i = 0; i < length; ++i) out[at + i] = digits[length - 1 - i];
  return true;
}

}  // namespace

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
  if (mode == 'W') {
    const MaskParts parts = SplitMask(mask);
    char text[40];
    std::size_t span = 0;
    if (FormatNumber(before, parts.field, text, span)) {
      const std::size_t rest = std::min<std::size_t>(parts.field.size() - span, sizeof text - span);
      parts.field.copy(text + span, rest, span);
      WriteField(column, row, parts, std::string_view(text, span + rest));
      return 0;
    }
  }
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
  if (mode == 'W') {
    const MaskParts parts = SplitMask(mask);
    char text[40];
    std::size_t span = 0;
    // An integer is a number without decimals, shown as the kit shows it.
    if (parts.field.find('.') == std::string_view::npos &&
        FormatNumber(before, parts.field, text, span)) {
      const std::size_t rest = std::min<std::size_t>(parts.field.size() - span, sizeof text - span);
      parts.field.copy(text + span, rest, span);
      WriteField(column, row, parts, std::string_view(text, span + rest));
      return 0;
    }
  }
  std::int16_t value = before;
  int last_key = 0;
  screen::EditField(mode, column, row, kEntryMessageRow, common::Colors().Regular(),
                    common::Colors().Entered(), last_key, cursor, value, mask);
  if (value != before) field = value;
  return last_key;
}

void DrawTextField(int column, int row, std::string_view value, std::string_view mask) {
  const MaskParts parts = SplitMask(mask);
  char text[80];
  const std::size_t width = std::min(parts.field.size(), sizeof text);
  std::size_t next = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if (IsInputChar(parts.field[i])) {
      text[i] = next < value.size() ? value[next] : ' ';
      ++next;
    } else {
      text[i] = parts.field[i];
    }
  }
  WriteField(column, row, parts, std::string_view(text, width));
}

bool TakeCalculatorResult(store::Real& field, std::string_view mask) {
  // In the help colours, with the number line in the help pair reversed.
  const common::ColorScheme& scheme = common::Colors();
  const screen::CalculatorResult result = screen::PopUpCalculator(
      {scheme.Help(), scheme.Help(), common::MakeAttr(scheme.HelpBg, scheme.HelpFg)});
  if (!result.taken) return false;
  double fitted = 0;
  if (!screen::FitRealToMask(result.value, mask, fitted)) {
    screen::ErrorTone();
    return false;
  }
  field = fitted;
  return true;
}

}  // namespace payroll_run
