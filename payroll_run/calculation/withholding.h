// The withholding methods: federal income tax by the annualised percentage
// method, the capped flat taxes (FICA, Medicare, SDI), and the state and
// local income tax methods driven by their tables. Pure functions of table
// records and amounts; the pay calculation driver feeds them from the
// employee record. Every rate, base and bracket comes from the tables.
#ifndef PAYROLL_RUN_CALCULATION_WITHHOLDING_H_
#define PAYROLL_RUN_CALCULATION_WITHHOLDING_H_

#include "payroll_data/records.h"

namespace payroll {

// The annual federal tax, whole cents: pay_periods x gross annualised, less
// exemptions x FedAllowance, through the bracket block of `status` ("S" or
// "M"; another status has no block and gives 0). No floor at zero on the
// taxable amount. The caller spreads it over the pay periods.
double AnnualFederalTax(const FederalTaxTable& federal, int pay_periods, int exemptions,
                        double gross, char status);

// The period's tax, whole cents, of a flat `rate_percent` on wages up to the
// yearly `wage_base`: the period's gross while the year's wages stay within
// the base; in the period that crosses it, the year's full tax on the base
// less `tax_so_far` (negative when more than that was already withheld);
// 0 once the year's wages before this period have reached the base.
double CappedTax(double gross, double ytd_gross, double tax_so_far, double rate_percent,
                 double wage_base);

// What the state and local methods read from the employee record and from
// the steps of the calculation that ran before them.
struct WithholdingInputs {
  double gross = 0;          // TaxableGross of the period
  double ytd_gross = 0;      // YtdGross: wages of the year before this period
  double fed_tax = 0;        // FedTax.Current as just stored
  double state_tax = 0;      // StateTax.Current as just stored (local only)
  double fica_medicare = 0;  // FicaTax.Current + MedicareTax.Current
  int exemptions = 0;        // StateExemptions
  int extra_allowances = 0;  // StateExtraAllowances (California only)
  int pay_periods = 0;       // PayPeriods
  char status = '\0';        // first character of StateMaritalStatus
};

// The period's state income tax before the additional withholding, whole
// cents, never negative: the California method when StateCode is "CA",
// otherwise the general method. 0 when pay_periods is not positive.
double StateAmount(const StateTaxTable& state, const WithholdingInputs& in);

// The period's local income tax, whole cents, never negative: the general
// method with the local table. 0 when pay_periods is not positive.
double LocalAmount(const LocalTaxTable& local, const WithholdingInputs& in);

}  // namespace payroll

#endif  // PAYROLL_RUN_CALCULATION_WITHHOLDING_H_
