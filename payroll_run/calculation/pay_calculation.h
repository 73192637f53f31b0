// The pay calculation for one employee and one pay period, on the record in
// memory: gross pay from hours and rates, the six withholdings in their fixed
// order, the period's deductions and the net pay. Called by the pay entry
// screens (leaving the left-hand box, F9, every field of the calculation
// box) and by tools/paycalc. Writes no file and draws nothing.
#ifndef PAYROLL_RUN_CALCULATION_PAY_CALCULATION_H_
#define PAYROLL_RUN_CALCULATION_PAY_CALCULATION_H_

#include "payroll_data/records.h"
#include "payroll_run/calculation/round_to_cents.h"

namespace payroll {

// The tables the withholding methods read: the federal table kept for the
// run and the state and local records read for the command.
struct TaxTables {
  const FederalTaxTable& federal;
  const StateTaxTable& state;
  const LocalTaxTable& local;
};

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

// Earnings paid out (reported tips excluded) less the six taxes and the six
// current deductions, rounded to cents; may be negative. The caller stores
// it in NetPay.Current.
double NetPayOf(const EmployeeRecord& record);

}  // namespace payroll

#endif  // PAYROLL_RUN_CALCULATION_PAY_CALCULATION_H_
