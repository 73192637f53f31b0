#include "payroll_run/calculation/pay_calculation.h"

#include "payroll_data/tax_tables.h"
#include "payroll_run/calculation/withholding.h"

namespace payroll {

double TaxableGross(const EmployeeRecord& r) {
  return r.RegularPay.Current + r.VacationPay.Current + r.BonusPay.Current +
         r.CommissionPay.Current + r.ReportedTips.Current + r.CollectedTips.Current;
}

double YtdGross(const EmployeeRecord& r) {
  return r.RegularPay.YTD + r.VacationPay.YTD + r.BonusPay.YTD + r.CommissionPay.YTD +
         r.ReportedTips.YTD + r.CollectedTips.YTD;
}

void ComputeGross(EmployeeRecord& r) {
  switch (FirstChar(r.PayType)) {
    case 'H':
      // Each term is whole cents already, so the sum is stored as it is.
      r.RegularPay.Current = RoundToCents(r.PayRate * r.RegularHours.Current) +
                             RoundToCents(r.OvertimeRateOne * r.OvertimeOneHours.Current) +
                             RoundToCents(r.RateTwo * r.OvertimeTwoHours.Current);
      r.VacationPay.Current = RoundToCents(r.PayRate * r.VacationHours.Current);
      break;
    case 'S':
    case 'C':
      r.RegularPay.Current = double(r.PayRate);
      break;
    default:
      break;
  }
}

namespace {

bool IsCalculated(const Flag& exempt_flag) { return FlagIs(exempt_flag, 'N'); }

// Step 1: this period's deductions are the standing ones again; the total
// keeps the standing sum even when a deduction is changed by hand later.
void RefreshDeductions(EmployeeRecord& r) {
  double standing_sum = 0;
  for (std::size_t i = 0; i < r.StandingDeductions.size(); ++i) {
    r.DeductionsCurrent[i] = RoundToCents(r.StandingDeductions[i]);
    standing_sum += r.StandingDeductions[i];
  }
  r.TotalDeductions.Current = RoundToCents(standing_sum);
}

// Step 2.
void CalculateFederal(EmployeeRecord& r, const FederalTaxTable& federal) {
  const int pay_periods = r.PayPeriods;
  double per_period = 0;
  if (pay_periods > 0) {
    per_period = AnnualFederalTax(federal, pay_periods, r.FedExemptions, TaxableGross(r),
                                  FirstChar(r.FedMaritalStatus)) /
                 pay_periods;
  }
  r.FedTax.Current = RoundToCents(per_period + r.AddlFedWithholding);
}

// Step 3: one flag governs both.
void CalculateFicaAndMedicare(EmployeeRecord& r, const FederalTaxTable& federal) {
  const double gross = TaxableGross(r);
  const double ytd_gross = YtdGross(r);
  r.FicaTax.Current = RoundToCents(
      CappedTax(gross, ytd_gross, r.FicaTax.YTD, federal.FicaRate, federal.FicaWageBase));
  r.MedicareTax.Current = RoundToCents(CappedTax(gross, ytd_gross, r.MedicareTax.YTD,
                                                 federal.MedicareRate, federal.MedicareWageBase));
}

// What the state and local steps read, as the earlier steps left it.
WithholdingInputs InputsOf(const EmployeeRecord& r) {
  WithholdingInputs in;
  in.gross = TaxableGross(r);
  in.ytd_gross = YtdGross(r);
  in.fed_tax = r.FedTax.Current;
  in.state_tax = r.StateTax.Current;
  in.fica_medicare = r.FicaTax.Current + r.MedicareTax.Current;
  in.exemptions = r.StateExemptions;
  in.extra_allowances = r.StateExtraAllowances;
  in.pay_periods = r.PayPeriods;
  in.status = FirstChar(r.StateMaritalStatus);
  return in;
}

// Step 4.
void CalculateState(EmployeeRecord& r, const StateTaxTable& state) {
  r.StateTax.Current = RoundToCents(StateAmount(state, InputsOf(r)) + r.AddlStateWithholding);
}

// Step 5: there is no additional local withholding.
void CalculateLocal(EmployeeRecord& r, const LocalTaxTable& local) {
  r.LocalTax.Current = RoundToCents(LocalAmount(local, InputsOf(r)));
}

// Step 6: a state without SDI sets it to 0, over any amount typed by hand.
void CalculateSdi(EmployeeRecord& r, const StateTaxTable& state) {
  double sdi = 0;
  if (FlagIs(state.HasSdi, 'Y')) {
    sdi = CappedTax(TaxableGross(r), YtdGross(r), r.SdiTax.YTD, state.SdiRate, state.SdiWageBase);
  }
  r.SdiTax.Current = RoundToCents(sdi);
}

}  // namespace

void CalculatePay(EmployeeRecord& r, const TaxTables& tables) {
  RefreshDeductions(r);
  if (IsCalculated(r.FedExempt)) CalculateFederal(r, tables.federal);
  if (IsCalculated(r.FicaExempt)) CalculateFicaAndMedicare(r, tables.federal);
  if (IsCalculated(r.StateExempt)) CalculateState(r, tables.state);
  if (IsCalculated(r.LocalExempt)) CalculateLocal(r, tables.local);
  if (IsCalculated(r.SdiExempt)) CalculateSdi(r, tables.state);
}

double NetPayOf(const EmployeeRecord& r) {
  // Reported tips are taxed but were never paid through the employer.
  const double earnings = r.RegularPay.Current + r.VacationPay.Current + r.CommissionPay.Current +
                          r.BonusPay.Current + r.CollectedTips.Current;
  double withholdings = r.FedTax.Current + r.FicaTax.Current + r.MedicareTax.Current +
                        r.StateTax.Current + r.LocalTax.Current + r.SdiTax.Current;
  for (const Real& deduction : r.DeductionsCurrent) withholdings += deduction;
  return RoundToCents(earnings - withholdings);
}

}  // namespace payroll
