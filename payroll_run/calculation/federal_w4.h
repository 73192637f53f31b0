// Today's federal withholding for a Form W-4 from 2020 or later: the
// percentage method for automated payroll systems (IRS Publication 15-T,
// Worksheet 1A), and the Additional Medicare Tax every employee owes on
// Medicare wages above the year's threshold. Pure functions of the tables
// and amounts; the pay calculation driver feeds them. Every amount and
// schedule comes from KELB3.FTX and its companion KELB3.FT2.
#ifndef PAYROLL_RUN_CALCULATION_FEDERAL_W4_H_
#define PAYROLL_RUN_CALCULATION_FEDERAL_W4_H_

#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace payroll {

// The worksheet's lines for one employee and period, as paycalc --explain
// prints them.
struct Worksheet1A {
  double period_wages = 0;     // 1a: federal taxable wages of the period
  int pay_periods = 0;         // 1b
  double annual_wages = 0;     // 1c = 1a x 1b
  double other_income = 0;     // 1d: Step 4(a)
  double deductions = 0;       // 1f: Step 4(b)
  double adjustment = 0;       // 1g: the Step 1 amount, 0 with the Step 2 box
  double adjusted_annual = 0;  // 1i: 1c + 1d - 1f - 1g, not below 0
  char filing_status = '\0';   // S, M or H
  bool step2 = false;
  const char* schedule = "";  // the schedule's name, "" when the status has none
  int row = 0;                // 1-based row used; 0 when no row lies below 1i
  double row_over = 0, row_base = 0, row_percent = 0;
  double annual_tentative = 0;  // 2: from the schedule
  double tentative = 0;         // 2 / 1b
  double credits = 0;           // 3: Step 3 / 1b
  double after_credits = 0;     // tentative less credits, not below 0
  double extra = 0;             // 4: Step 4(c), the additional withholding
  double result = 0;            // after_credits + extra, rounded to cents once
};

// Worksheet 1A with the employee's W-4 `w4`: the schedule of its filing
// status (standard: KELB3.FTX single and married blocks, the companion's
// head-of-household block; Step 2 box: the companion's three checkbox
// schedules). `extra` is the additional federal withholding per period.
// Without positive pay periods nothing is annualised: the result is the
// extra alone.
Worksheet1A FederalWorksheet(const FederalTaxTable& federal, const FederalCompanion& tables,
                             const EmployeeCompanion& w4, double period_wages, int pay_periods,
                             double extra);

// The period's Medicare wages above the year's threshold, given the
// Medicare wages of the year before this period, and the Additional
// Medicare Tax on them (rate in percent), in whole cents.
struct AdditionalMedicare {
  double wages_above = 0;
  double tax = 0;
};
AdditionalMedicare AdditionalMedicareOf(double period_wages, double year_wages_before,
                                        double threshold, double rate_percent);

}  // namespace payroll

#endif  // PAYROLL_RUN_CALCULATION_FEDERAL_W4_H_
