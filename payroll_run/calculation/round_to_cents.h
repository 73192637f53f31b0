// Rounding of money to whole cents, the one rounding rule of the pay
// calculation and of posting. Pure; used by calculation and payroll_run.
#ifndef PAYROLL_RUN_CALCULATION_ROUND_TO_CENTS_H_
#define PAYROLL_RUN_CALCULATION_ROUND_TO_CENTS_H_

namespace payroll {

// x as an operator reads its decimal figures, rounded to whole cents: the
// decimal expansion is first taken to 11 significant digits, then rounded
// at the cents, halves away from zero (1.005 -> 1.01, -2.375 -> -2.38,
// 21.999 -> 22.00). Values of 10^9 and more keep 11 significant digits
// only. Idempotent. Infinities come back unchanged, NaN gives 0.
double RoundToCents(double x);

// The same rule at `decimals` places (0 to 9): RoundToDecimals(x, 2) is
// RoundToCents(x); hours use 3 (2.0005 -> 2.001).
double RoundToDecimals(double x, int decimals);

}  // namespace payroll

#endif  // PAYROLL_RUN_CALCULATION_ROUND_TO_CENTS_H_
