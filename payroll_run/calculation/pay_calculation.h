// The pay calculation for one employee and one pay period, on the record in
// memory: gross pay from hours and rates, the six withholdings in their fixed
// order, the period's deductions and the net pay. Called by the pay entry
// screens (leaving the left-hand box, F9, every field of the calculation
// box) and by tools/paycalc. Writes no file and draws nothing.
#ifndef PAYROLL_RUN_CALCULATION_PAY_CALCULATION_H_
#define PAYROLL_RUN_CALCULATION_PAY_CALCULATION_H_

#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"
#include "payroll_run/calculation/round_to_cents.h"

namespace payroll {

// The tables the withholding methods read: the federal table kept for the
// run and the state and local records read for the command; and, where the
// company has them, the federal companion table (null: KELB3.FT2 missing,
// so no 2020-or-later W-4 can be paid and no Additional Medicare Tax is
// withheld) and the employer companion (null: every deduction after tax).
struct TaxTables {
  const FederalTaxTable& federal;
  const StateTaxTable& state;
  const LocalTaxTable& local;
  const FederalCompanion* federal_w4 = nullptr;
  const EmployerCompanion* employer = nullptr;
};

// The wages each tax is figured on, after the pre-tax deductions of the
// period (DeductionsCurrent, by the employer companion's kinds; a credit
// reduces nothing) and of the year before it (DeductionsYTD).
struct TaxableWages {
  double gross = 0;       // TaxableGross
  double income = 0;      // federal, state and local income tax: less both pre-tax kinds
  double fica = 0;        // social security, Medicare and SDI: less section 125 only
  double ytd_income = 0;  // the same for the year before this period
  double ytd_fica = 0;
  double tips = 0;  // reported and collected tips of the period
};
TaxableWages TaxableWagesOf(const EmployeeRecord& record, const EmployerCompanion* employer);

// The six current earnings, reported tips included: the base of every tax.
double TaxableGross(const EmployeeRecord& record);
// The same six earnings for the year before this period (their YTD members).
double YtdGross(const EmployeeRecord& record);

// Sets RegularPay.Current from the rates and hours by pay type: "H" hourly
// (regular and both overtimes, each term rounded to cents) and then
// VacationPay.Current; "S" and "C" the PayRate for the period; any other
// type changes nothing.
void ComputeGross(EmployeeRecord& record);

// F9: refreshes the period's deductions from the standing ones, then sets
// federal, FICA and Medicare, state, local and SDI in this order, each only
// when its exempt flag is exactly "N" (the others keep what they hold), each
// step reading what the earlier ones stored. Leaves NetPay and DateLastPaid
// to the caller. A record without positive pay periods gets no annualised
// withholding: federal and state come to their additional withholding.
void CalculatePay(EmployeeRecord& record, const TaxTables& tables);

// The same for an employee with a companion record: a 2020-or-later W-4 is
// withheld by Worksheet 1A (federal_w4.h), any other by the allowance
// method; the Additional Medicare Tax is added to the Medicare tax of every
// employee not FICA-exempt; and the Current members of the companion's
// taxable-wage totals are set to the wages as taxed. `companion` null: a
// 2019-or-earlier W-4, nothing recorded. kNoW4Tables: a 2020-or-later W-4,
// federal tax not exempt, without the federal companion table; nothing was
// changed.
enum class PayCalculation { kDone, kNoW4Tables };
PayCalculation CalculatePay(EmployeeRecord& record, EmployeeCompanion* companion,
                            const TaxTables& tables);

// The message the calculation box shows for kNoW4Tables.
inline constexpr char kNoW4TablesMessage[] =
    "No 2020-or-later W-4 tables (KELB3.FT2): this employee cannot be paid";

// Earnings paid out (reported tips excluded) less the six taxes and the six
// current deductions, rounded to cents; may be negative. The caller stores
// it in NetPay.Current.
double NetPayOf(const EmployeeRecord& record);

}  // namespace payroll

#endif  // PAYROLL_RUN_CALCULATION_PAY_CALCULATION_H_
