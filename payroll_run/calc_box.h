// The calculation box: the right-hand box of the pay entry in edit. Every
// amount of the period can be typed over; F9 runs the pay calculation and
// stamps the date last paid; the net pay is recomputed before every field.
// Run by the entry driver (pay_entry.h), which saves nothing itself.
#ifndef PAYROLL_RUN_CALC_BOX_H_
#define PAYROLL_RUN_CALC_BOX_H_

#include "payroll_data/records.h"
#include "payroll_run/pay_entry.h"

namespace payroll_run {

// Draws the box active (frame and "< F9 to Calculate >" in white on black),
// runs a display pass and an edit pass over its 18 amounts (starting on
// deduction 6 for pay type "N"), and sets state.EntryStep: 1 (left-hand box)
// for PgUp or PgDn, 4 for F10, 5 for Esc. F10 for pay type "N" with a credit
// in deduction 6 also stamps the date last paid. Ends with the frame grey.
void CalculationBox(payroll::EmployeeRecord& record, EntryState& state,
                    const PayEntryContext& context);

// What F9 does: the pay calculation, the net pay drawn, the date last paid
// stamped and the left-hand box's values redrawn; remembers the record as
// calculated in `state`. When pre-tax deductions make the federal taxable
// wage differ from the gross, row 25 shows it (also when the box opens
// again on pay unchanged since).
void CalculateNow(payroll::EmployeeRecord& record, EntryState& state,
                  const PayEntryContext& context);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_CALC_BOX_H_
