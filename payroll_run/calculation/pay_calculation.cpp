#include "payroll_run/calculation/pay_calculation.h"

#include <algorithm>

#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/federal_w4.h"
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

TaxableWages TaxableWagesOf(const EmployeeRecord& r, const EmployerCompanion* employer) {
  TaxableWages w;
  w.gross = TaxableGross(r);
  w.income = w.gross;
  w.fica = w.gross;
  w.ytd_income = YtdGross(r);
  w.ytd_fica = w.ytd_income;
  w.tips = r.ReportedTips.Current + r.CollectedTips.Current;
  if (employer == nullptr) return w;
  double income_cut = 0, fica_cut = 0, ytd_income_cut = 0, ytd_fica_cut = 0;
  for (int i = 0; i < 6; ++i) {
    const char kind = DeductionKindOf(*employer, i);
    if (kind == kDeductionAfterTax) continue;
    const auto index = static_cast<std::size_t>(i);
    // A credit (non-employee pay) is no deferral: it raises no wage.
    const double period = std::max(0.0, double(r.DeductionsCurrent[index]));
    const double year = std::max(0.0, double(r.DeductionsYTD[index]));
    income_cut += period;
    ytd_income_cut += year;
    if (kind == kDeductionPreTaxAll) {
      fica_cut += period;
      ytd_fica_cut += year;
    }
  }
  // Only a company with pre-tax deductions has its wages touched at all, so
  // every other company pays exactly as it always did.
  if (income_cut > 0) w.income = std::max(0.0, w.gross - income_cut);
  if (fica_cut > 0) w.fica = std::max(0.0, w.gross - fica_cut);
  if (ytd_income_cut > 0) w.ytd_income = w.ytd_income - ytd_income_cut;
  if (ytd_fica_cut > 0) w.ytd_fica = w.ytd_fica - ytd_fica_cut;
  return w;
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

// Step 2, by the allowance method (a 2019-or-earlier W-4).
void CalculateFederal(EmployeeRecord& r, const FederalTaxTable& federal, double wages) {
  const int pay_periods = r.PayPeriods;
  double per_period = 0;
  if (pay_periods > 0) {
    per_period = AnnualFederalTax(federal, pay_periods, r.FedExemptions, wages,
                                  FirstChar(r.FedMaritalStatus)) /
                 pay_periods;
  }
  r.FedTax.Current = RoundToCents(per_period + r.AddlFedWithholding);
}

// Step 3: one flag governs both. The Additional Medicare Tax joins the
// Medicare tax; the capped Medicare tax reckons without it.
void CalculateFicaAndMedicare(EmployeeRecord& r, const FederalTaxTable& federal,
                              const TaxableWages& w, const AdditionalMedicare& additional,
                              double additional_so_far) {
  r.FicaTax.Current = RoundToCents(
      CappedTax(w.fica, w.ytd_fica, r.FicaTax.YTD, federal.FicaRate, federal.FicaWageBase));
  const double medicare = CappedTax(w.fica, w.ytd_fica, r.MedicareTax.YTD - additional_so_far,
                                    federal.MedicareRate, federal.MedicareWageBase);
  r.MedicareTax.Current = RoundToCents(medicare + additional.tax);
}

// What the state and local steps read, as the earlier steps left it.
WithholdingInputs InputsOf(const EmployeeRecord& r, const TaxableWages& w) {
  WithholdingInputs in;
  in.gross = w.income;
  in.ytd_gross = w.ytd_income;
  in.fed_tax = r.FedTax.Current;
  in.state_tax = r.StateTax.Current;
  in.fica_medicare = r.FicaTax.Current + r.MedicareTax.Current;
  in.exemptions = r.StateExemptions;
  in.extra_allowances = r.StateExtraAllowances;
  in.pay_periods = r.PayPeriods;
  in.status = FirstChar(r.StateMaritalStatus);
  return in;
}

// State income tax: the state's method on the state taxable wages, plus the
// employee's additional state withholding, rounded once.
void CalculateState(EmployeeRecord& r, const StateTaxTable& state, const TaxableWages& w) {
  r.StateTax.Current = RoundToCents(StateAmount(state, InputsOf(r, w)) + r.AddlStateWithholding);
}

// Step 5: there is no additional local withholding.
void CalculateLocal(EmployeeRecord& r, const LocalTaxTable& local, const TaxableWages& w) {
  r.LocalTax.Current = RoundToCents(LocalAmount(local, InputsOf(r, w)));
}

// Step 6: a state without SDI sets it to 0, over any amount typed by hand.
void CalculateSdi(EmployeeRecord& r, const StateTaxTable& state, const TaxableWages& w) {
  double sdi = 0;
  if (FlagIs(state.HasSdi, 'Y')) {
    sdi = CappedTax(w.fica, w.ytd_fica, r.SdiTax.YTD, state.SdiRate, state.SdiWageBase);
  }
  r.SdiTax.Current = RoundToCents(sdi);
}

// The wages as they were taxed, into the companion's Current members.
void RecordTaxableWages(EmployeeCompanion& c, const EmployeeRecord& r,
                        const FederalTaxTable& federal, const TaxableWages& w,
                        const AdditionalMedicare& additional) {
  c.FederalWages.Current = RoundToCents(w.income);
  if (!IsCalculated(r.FicaExempt)) {
    for (PeriodTotals EmployeeCompanion::*field :
         {&EmployeeCompanion::SocialSecurityWages, &EmployeeCompanion::SocialSecurityTips,
          &EmployeeCompanion::MedicareWages, &EmployeeCompanion::AddlMedicareWages,
          &EmployeeCompanion::AddlMedicareTax}) {
      (c.*field).Current = 0.0;
    }
    return;
  }
  // The part of the period within each wage base; wages before tips, as
  // the W-2 splits them.
  const auto within = [&](double base) {
    if (!(w.ytd_fica < base)) return 0.0;
    return std::min(w.fica, base - w.ytd_fica);
  };
  const double social_security = within(federal.FicaWageBase);
  const double tips = std::min(std::max(0.0, w.tips), std::max(0.0, w.fica));
  const double wages_part = std::min(social_security, std::max(0.0, w.fica - tips));
  c.SocialSecurityWages.Current = RoundToCents(wages_part);
  c.SocialSecurityTips.Current = RoundToCents(std::max(0.0, social_security - wages_part));
  c.MedicareWages.Current = RoundToCents(within(federal.MedicareWageBase));
  c.AddlMedicareWages.Current = additional.wages_above;
  c.AddlMedicareTax.Current = additional.tax;
}

}  // namespace

void CalculatePay(EmployeeRecord& r, const TaxTables& tables) { CalculatePay(r, nullptr, tables); }

PayCalculation CalculatePay(EmployeeRecord& r, EmployeeCompanion* companion,
                            const TaxTables& tables) {
  const bool worksheet = companion != nullptr && IsFrom2020(*companion);
  // Checked before anything changes: the entry keeps what it had. An
  // employee exempt from federal tax needs no worksheet.
  if (worksheet && IsCalculated(r.FedExempt) && tables.federal_w4 == nullptr) {
    return PayCalculation::kNoW4Tables;
  }
  RefreshDeductions(r);
  const TaxableWages w = TaxableWagesOf(r, tables.employer);
  AdditionalMedicare additional;
  double additional_so_far = 0;
  if (tables.federal_w4 != nullptr) {
    // The year's Medicare wages as taxed, where they are kept.
    const double year_before =
        companion != nullptr ? double(companion->MedicareWages.YTD) : w.ytd_fica;
    additional_so_far = companion != nullptr ? double(companion->AddlMedicareTax.YTD) : 0.0;
    additional = AdditionalMedicareOf(w.fica, year_before, tables.federal_w4->AddlMedicareThreshold,
                                      tables.federal_w4->AddlMedicareRate);
  }
  if (IsCalculated(r.FedExempt)) {
    if (worksheet) {
      r.FedTax.Current = FederalWorksheet(tables.federal, *tables.federal_w4, *companion, w.income,
                                          r.PayPeriods, r.AddlFedWithholding)
                             .result;
    } else {
      CalculateFederal(r, tables.federal, w.income);
    }
  }
  if (IsCalculated(r.FicaExempt)) {
    CalculateFicaAndMedicare(r, tables.federal, w, additional, additional_so_far);
  }
  if (IsCalculated(r.StateExempt)) CalculateState(r, tables.state, w);
  if (IsCalculated(r.LocalExempt)) CalculateLocal(r, tables.local, w);
  if (IsCalculated(r.SdiExempt)) CalculateSdi(r, tables.state, w);
  if (companion != nullptr) RecordTaxableWages(*companion, r, tables.federal, w, additional);
  return PayCalculation::kDone;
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
