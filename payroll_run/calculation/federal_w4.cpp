#include "payroll_run/calculation/federal_w4.h"

#include <algorithm>

#include "payroll_data/tax_tables.h"
#include "payroll_run/calculation/round_to_cents.h"

namespace payroll {
namespace {

struct Schedule {
  const FederalBlock* block = nullptr;
  const char* name = "";
};

Schedule ScheduleFor(const FederalTaxTable& federal, const FederalCompanion& tables, char status,
                     bool step2) {
  switch (status) {
    case 'S':
      return step2 ? Schedule{&tables.Step2Single, "single, Step 2 box"}
                   : Schedule{&federal.FedSingleTable, "single, standard"};
    case 'M':
      return step2 ? Schedule{&tables.Step2Married, "married filing jointly, Step 2 box"}
                   : Schedule{&federal.FedMarriedTable, "married filing jointly, standard"};
    case 'H':
      return step2 ? Schedule{&tables.Step2Head, "head of household, Step 2 box"}
                   : Schedule{&tables.HeadStandard, "head of household, standard"};
    default:
      return {};
  }
}

// The row BracketTax takes its tax from: the last, before the first zero
// bound after row 1, whose bound lies below the amount; 0 for none.
int RowFor(const FederalBlock& block, double amount) {
  int row = 0;
  for (int j = 0; j < kFederalBrackets; ++j) {
    const double bound = block.Over[static_cast<std::size_t>(j)];
    if (j >= 1 && bound == 0.0) break;
    if (bound < amount) row = j + 1;
  }
  return row;
}

}  // namespace

Worksheet1A FederalWorksheet(const FederalTaxTable& federal, const FederalCompanion& tables,
                             const EmployeeCompanion& w4, double period_wages, int pay_periods,
                             double extra) {
  Worksheet1A w;
  w.period_wages = period_wages;
  w.pay_periods = pay_periods;
  w.filing_status = FirstChar(w4.FilingStatus);
  w.step2 = FlagIs(w4.Step2, 'Y');
  w.extra = extra;
  if (pay_periods <= 0) {
    w.result = RoundToCents(extra);
    return w;
  }
  w.annual_wages = period_wages * pay_periods;
  w.other_income = w4.Step4a;
  w.deductions = w4.Step4b;
  if (!w.step2) {
    w.adjustment = w.filing_status == 'M' ? double(tables.Step1Jointly) : double(tables.Step1Other);
  }
  w.adjusted_annual = std::max(0.0, w.annual_wages + w.other_income - w.deductions - w.adjustment);
  const Schedule schedule = ScheduleFor(federal, tables, w.filing_status, w.step2);
  w.schedule = schedule.name;
  if (schedule.block != nullptr) {
    w.row = RowFor(*schedule.block, w.adjusted_annual);
    if (w.row > 0) {
      const auto j = static_cast<std::size_t>(w.row - 1);
      w.row_over = schedule.block->Over[j];
      w.row_base = schedule.block->BaseTax[j];
      w.row_percent = schedule.block->Percent[j];
    }
    w.annual_tentative = BracketTax(*schedule.block, w.adjusted_annual);
  }
  w.tentative = w.annual_tentative / pay_periods;
  w.credits = double(w4.Step3) / pay_periods;
  w.after_credits = std::max(0.0, w.tentative - w.credits);
  // One rounding, at the end.
  w.result = RoundToCents(w.after_credits + extra);
  return w;
}

AdditionalMedicare AdditionalMedicareOf(double period_wages, double year_wages_before,
                                        double threshold, double rate_percent) {
  AdditionalMedicare a;
  if (period_wages <= 0 || rate_percent <= 0) return a;
  const double year_after = year_wages_before + period_wages;
  if (year_after <= threshold) return a;
  // Only the part of this period's wages past the threshold.
  a.wages_above = RoundToCents(std::min(period_wages, year_after - threshold));
  a.tax = RoundToCents(a.wages_above * (rate_percent / 100.0));
  return a;
}

}  // namespace payroll
