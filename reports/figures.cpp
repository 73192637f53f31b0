#include "reports/figures.h"

#include <algorithm>
#include <cmath>

#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/calculation/round_to_cents.h"

namespace reports {

using payroll::EmployeeRecord;
using payroll::FlagIs;
using payroll::PeriodTotals;

Cents ToCents(double dollars) {
  // Amounts in the records are already whole cents: when the value lies
  // within a hair of one (and is small enough that 11 significant digits
  // still hold the cents), the calculation's rounding gives that cent, so
  // the costly decimal rounding is only needed for the rest.
  const double scaled = dollars * 100.0;
  if (std::fabs(scaled) < 1e10) {
    const double nearest = std::nearbyint(scaled);
    if (std::fabs(scaled - nearest) < 1e-6) return static_cast<Cents>(nearest);
  }
  return static_cast<Cents>(std::llround(payroll::RoundToCents(dollars) * 100.0));
}

Thousandths ToThousandths(double hours) {
  return static_cast<Thousandths>(std::llround(hours * 1000.0));
}

TenThousandths ToTenThousandths(double rate) {
  return static_cast<TenThousandths>(std::llround(rate * 10000.0));
}

double MemberOf(const PeriodTotals& totals, Span span) {
  switch (span) {
    case Span::kCurrent:
      return totals.Current;
    case Span::kMonth:
      return totals.MTD;
    case Span::kQuarter:
      return totals.QTD;
    case Span::kYear:
      return totals.YTD;
  }
  return 0.0;
}

double DeductionOf(const EmployeeRecord& record, Span span, int index) {
  const auto i = static_cast<std::size_t>(index);
  switch (span) {
    case Span::kCurrent:
      return record.DeductionsCurrent[i];
    case Span::kMonth:
      return record.DeductionsMTD[i];
    case Span::kQuarter:
      return record.DeductionsQTD[i];
    case Span::kYear:
      return record.DeductionsYTD[i];
  }
  return 0.0;
}

char PayTypeOf(const EmployeeRecord& record) {
  return record.PayType.length == 0 ? '\0' : record.PayType.chars[0];
}
bool IsUnemployed(const EmployeeRecord& record) { return FlagIs(record.PayType, 'U'); }
bool IsNonEmployee(const EmployeeRecord& record) { return FlagIs(record.PayType, 'N'); }

Cents WagesOf(const EmployeeRecord& record, Span span) {
  if (span == Span::kCurrent) return ToCents(payroll::TaxableGross(record));
  // The same six earnings in the calculation's order.
  return ToCents(MemberOf(record.RegularPay, span) + MemberOf(record.VacationPay, span) +
                 MemberOf(record.BonusPay, span) + MemberOf(record.CommissionPay, span) +
                 MemberOf(record.ReportedTips, span) + MemberOf(record.CollectedTips, span));
}

Cents TipsOf(const EmployeeRecord& record, Span span) {
  return ToCents(MemberOf(record.ReportedTips, span)) +
         ToCents(MemberOf(record.CollectedTips, span));
}

Cents NetOf(const EmployeeRecord& record, Span span) {
  if (span == Span::kCurrent) return ToCents(payroll::NetPayOf(record));
  return ToCents(MemberOf(record.NetPay, span));
}

bool PayFigures::IsZero() const {
  auto zero = [](const auto& values) {
    return std::all_of(values.begin(), values.end(), [](auto v) { return v == 0; });
  };
  return zero(hours) && zero(earnings) && gross == 0 && zero(taxes) && zero(deductions) &&
         net == 0;
}

PayFigures PayFiguresOf(const EmployeeRecord& record, Span span) {
  PayFigures f;
  f.hours = {ToThousandths(MemberOf(record.RegularHours, span)),
             ToThousandths(MemberOf(record.OvertimeOneHours, span)),
             ToThousandths(MemberOf(record.OvertimeTwoHours, span)),
             ToThousandths(MemberOf(record.VacationHours, span))};
  f.earnings = {ToCents(MemberOf(record.RegularPay, span)),
                ToCents(MemberOf(record.VacationPay, span)),
                ToCents(MemberOf(record.BonusPay, span)),
                ToCents(MemberOf(record.CommissionPay, span)),
                ToCents(MemberOf(record.ReportedTips, span)),
                ToCents(MemberOf(record.CollectedTips, span))};
  f.gross = WagesOf(record, span);
  f.taxes = {ToCents(MemberOf(record.FedTax, span)),   ToCents(MemberOf(record.FicaTax, span)),
             ToCents(MemberOf(record.MedicareTax, span)),
             ToCents(MemberOf(record.StateTax, span)), ToCents(MemberOf(record.LocalTax, span)),
             ToCents(MemberOf(record.SdiTax, span))};
  for (int i = 0; i < 6; ++i) f.deductions[static_cast<std::size_t>(i)] = ToCents(DeductionOf(record, span, i));
  f.net = NetOf(record, span);
  return f;
}

bool IsPaidInPeriod(const EmployeeRecord& record, const std::string& working_date,
                    const PayFigures& current) {
  if (record.DateLastPaid.str() == working_date) return true;
  const PayFigures& f = current;
  if (std::any_of(f.earnings.begin(), f.earnings.end(), [](Cents c) { return c != 0; })) return true;
  return std::any_of(f.deductions.begin(), f.deductions.end(), [](Cents c) { return c < 0; });
}

bool IsPaidInPeriod(const EmployeeRecord& record, const std::string& working_date) {
  return IsPaidInPeriod(record, working_date, PayFiguresOf(record, Span::kCurrent));
}

bool HasPeriodFigures(const EmployeeRecord& record, const std::string& working_date,
                      const PayFigures& current) {
  if (IsPaidInPeriod(record, working_date, current)) return true;
  PayFigures f = current;
  f.hours[0] = 0;  // regular hours stay from the last period entered
  return !f.IsZero();
}

bool HasPeriodFigures(const EmployeeRecord& record, const std::string& working_date) {
  return HasPeriodFigures(record, working_date, PayFiguresOf(record, Span::kCurrent));
}

CappedWages CapYear(Cents wages, Cents tips, Cents fica_base, Cents medicare_base) {
  CappedWages capped;
  capped.social_security_wages = std::min(wages - tips, fica_base);
  capped.social_security_tips = std::min(tips, fica_base - capped.social_security_wages);
  capped.medicare_wages = std::min(wages, medicare_base);
  return capped;
}

Cents CapQuarter(Cents ytd, Cents qtd, Cents base) {
  return std::min(ytd, base) - std::min(ytd - qtd, base);
}

FederalQuarter FederalQuarterOf(const EmployeeRecord& record,
                                const payroll::EmployeeCompanion& taxed) {
  FederalQuarter q;
  q.wages = ToCents(taxed.FederalWages.QTD);
  q.federal_tax = ToCents(record.FedTax.QTD);
  q.social_security_tax = ToCents(record.FicaTax.QTD);
  q.medicare_tax = ToCents(record.MedicareTax.QTD);
  q.employer_social_security_tax = q.social_security_tax;
  q.employer_medicare_tax = q.medicare_tax - ToCents(taxed.AddlMedicareTax.QTD);
  q.social_security_wages = ToCents(taxed.SocialSecurityWages.QTD);
  q.social_security_tips = ToCents(taxed.SocialSecurityTips.QTD);
  q.medicare_wages = ToCents(taxed.MedicareWages.QTD);
  q.additional_medicare_wages = ToCents(taxed.AddlMedicareWages.QTD);
  q.total_taxes = q.federal_tax + q.social_security_tax + q.employer_social_security_tax +
                  q.medicare_tax + q.employer_medicare_tax;
  return q;
}

FederalQuarter FederalQuarterOf(const EmployeeRecord& record,
                                const payroll::FederalTaxTable& federal) {
  payroll::EmployeeCompanion derived = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
  payroll::DeriveCompanionTotals(record, federal, derived);
  return FederalQuarterOf(record, derived);
}

StateQuarter StateQuarterOf(const EmployeeRecord& record, const payroll::StateTaxTable& state) {
  StateQuarter q;
  q.state_wages = WagesOf(record, Span::kQuarter);
  q.state_tax = ToCents(record.StateTax.QTD);
  q.sdi_tax = ToCents(record.SdiTax.QTD);
  // As the calculation withholds it: only where the state has SDI.
  if (FlagIs(state.HasSdi, 'Y') && FlagIs(record.SdiExempt, 'N')) {
    q.sdi_wages = CapQuarter(WagesOf(record, Span::kYear), q.state_wages, ToCents(state.SdiWageBase));
  }
  return q;
}

WageStatement WageStatementOf(const EmployeeRecord& record, const payroll::EmployeeCompanion& taxed,
                              const payroll::EmployerCompanion& kinds) {
  WageStatement w;
  w.wages = ToCents(taxed.FederalWages.YTD);
  w.federal_tax = ToCents(record.FedTax.YTD);
  w.social_security_tax = ToCents(record.FicaTax.YTD);
  w.medicare_tax = ToCents(record.MedicareTax.YTD);
  w.social_security_wages = ToCents(taxed.SocialSecurityWages.YTD);
  w.social_security_tips = ToCents(taxed.SocialSecurityTips.YTD);
  w.medicare_wages = ToCents(taxed.MedicareWages.YTD);
  w.state_wages = w.wages;
  w.state_tax = ToCents(record.StateTax.YTD);
  w.local_wages = w.wages;
  w.local_tax = ToCents(record.LocalTax.YTD);
  w.sdi_tax = ToCents(record.SdiTax.YTD);
  for (int i = 0; i < 6; ++i) {
    if (payroll::DeductionKindOf(kinds, i) == payroll::kDeductionPreTaxIncome) {
      w.elective_deferrals += ToCents(DeductionOf(record, Span::kYear, i));
    }
  }
  return w;
}

WageStatement WageStatementOf(const EmployeeRecord& record,
                              const payroll::FederalTaxTable& federal) {
  payroll::EmployeeCompanion derived = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
  payroll::DeriveCompanionTotals(record, federal, derived);
  return WageStatementOf(record, derived, payroll::EmployerCompanion{});
}

Cents NonEmployeePayOf(const EmployeeRecord& record, Span span) {
  return -ToCents(DeductionOf(record, span, 5));
}

double YearToDate(const PeriodTotals& totals, bool period_posted) {
  return period_posted ? double(totals.YTD) : double(totals.YTD) + double(totals.Current);
}

}  // namespace reports
