#include "payroll_run/calculation/withholding.h"

#include <optional>

#include "payroll_data/tax_tables.h"
#include "payroll_run/calculation/round_to_cents.h"

namespace payroll {

double AnnualFederalTax(const FederalTaxTable& federal, int pay_periods, int exemptions,
                        double gross, char status) {
  const double annual_wages = RoundToCents(pay_periods * gross);
  const double taxable = RoundToCents(annual_wages - exemptions * double(federal.FedAllowance));
  const double tax = BracketTax(FederalBlockFor(federal, status), RoundToCents(taxable));
  return RoundToCents(tax);
}

double CappedTax(double gross, double ytd_gross, double tax_so_far, double rate_percent,
                 double wage_base) {
  if (!(ytd_gross < wage_base)) return 0.0;
  if (ytd_gross + gross <= wage_base) return RoundToCents(gross * (rate_percent / 100.0));
  // The crossing period makes the year's withholding come out at exactly the
  // tax on the base, whatever rounding the earlier periods did.
  return RoundToCents(wage_base * (rate_percent / 100.0) - tax_so_far);
}

namespace {

// Annual tax back to one period: never negative, whole cents. Without pay
// periods there is nothing to spread it over, so nothing is withheld.
double PeriodAmount(double annual_tax, int pay_periods) {
  if (pay_periods <= 0) return 0.0;
  double amount = annual_tax / pay_periods;
  if (amount < 0) amount = 0.0;
  return RoundToCents(amount);
}

// --- General method, shared by the state and local tables -------------------
// The two tables name their common fields alike; the overloads below hold
// where they differ (the tax a "T" base stands for, the federal tax
// deduction, the blocks).

double AnnualBase(const StateTaxTable& state, const WithholdingInputs& in, double gross) {
  if (FlagIs(state.TaxBase, 'G')) return in.pay_periods * gross;
  if (FlagIs(state.TaxBase, 'T')) return in.pay_periods * in.fed_tax;
  return 0.0;
}

double AnnualBase(const LocalTaxTable& local, const WithholdingInputs& in, double gross) {
  if (FlagIs(local.TaxBase, 'G')) return in.pay_periods * gross;
  if (FlagIs(local.TaxBase, 'T')) {
    if (FlagIs(local.TaxBaseTax, 'S')) return in.pay_periods * in.state_tax;
    if (FlagIs(local.TaxBaseTax, 'F')) return in.pay_periods * in.fed_tax;
  }
  return 0.0;
}

double LessFederalTax(const StateTaxTable& state, const WithholdingInputs& in, double value) {
  if (FlagIs(state.HalfFedTax, 'H')) return value - in.pay_periods * in.fed_tax / 2;
  if (FlagIs(state.DeductFedTax, 'Y')) return value - in.pay_periods * in.fed_tax;
  return value;
}

double LessFederalTax(const LocalTaxTable& local, const WithholdingInputs& in, double value) {
  if (FlagIs(local.DeductFedTax, 'Y')) return value - in.pay_periods * in.fed_tax;
  return value;
}

const StateBlock* BlockFor(const StateTaxTable& state, char status) {
  return StateBlockFor(state, status);
}

const LocalBlock* BlockFor(const LocalTaxTable& local, char status) {
  return LocalBlockFor(local, status);
}

// Step: the wage limit. The period's wages up to the year's limit, or
// nothing when the wages before this period already reached it.
template <typename Table>
std::optional<double> WagesWithinLimit(const Table& table, const WithholdingInputs& in) {
  if (!FlagIs(table.HasWageLimit, 'Y')) return in.gross;
  const double limit = table.WageLimit;
  if (in.ytd_gross >= limit) return std::nullopt;
  if (in.ytd_gross + in.gross >= limit) return in.gross - ((in.ytd_gross + in.gross) - limit);
  return in.gross;
}

// Adjustment 1: a fixed amount, or a percent of the running value held
// between a least and a greatest deduction. Only statuses S and M have one.
template <typename Table>
double LessStandardDeduction(const Table& table, char status, double value) {
  if (status != 'S' && status != 'M') return value;
  const double setting = status == 'M' ? table.StdDeductionMarried : table.StdDeductionSingle;
  if (FlagIs(table.StdDeductionKind, 'A')) return value - setting;
  if (!FlagIs(table.StdDeductionKind, 'P')) return value;
  double deduction = value * setting / 100;
  if (deduction < table.StdDeductionMin) deduction = table.StdDeductionMin;
  if (deduction > table.StdDeductionMax) deduction = table.StdDeductionMax;
  return value - deduction;
}

// Adjustment 2.
template <typename Table>
double LessPersonalAllowance(const Table& table, char status, double value) {
  if (status == 'M') return value - table.PersonalAllowanceMarried;
  if (status == 'S') return value - table.PersonalAllowanceSingle;
  return value;
}

// The four adjustments in their order, those whose When-flag is `when`:
// "B" on the annual wages, "A" on the annual tax (where they act as credits).
template <typename Table>
double Adjust(const Table& table, const WithholdingInputs& in, char when, double value) {
  if (FlagIs(table.StdDeductionWhen, when)) value = LessStandardDeduction(table, in.status, value);
  if (FlagIs(table.PersonalAllowanceWhen, when)) {
    value = LessPersonalAllowance(table, in.status, value);
  }
  if (FlagIs(table.ExemptionAllowanceWhen, when)) {
    value -= in.exemptions * double(table.ExemptionAllowance);
  }
  if (FlagIs(table.TaxDeductionWhen, when)) {
    if (FlagIs(table.DeductFicaMedicare, 'Y')) value -= in.pay_periods * in.fica_medicare;
    value = LessFederalTax(table, in, value);
  }
  return value;
}

// Step: the annual tax on the annual base, by flat percent or by brackets.
template <typename Table>
double AnnualTax(const Table& table, char status, double annual_base) {
  if (FlagIs(table.TaxMethod, 'P')) {
    const double tax = annual_base * (table.FlatPercent / 100.0);
    return tax < 0 ? 0.0 : tax;
  }
  if (FlagIs(table.TaxMethod, 'T')) return BracketTax(BlockFor(table, status), annual_base);
  return 0.0;
}

template <typename Table>
double GeneralMethod(const Table& table, const WithholdingInputs& in) {
  if (!FlagIs(table.HasIncomeTax, 'Y')) return 0.0;
  const std::optional<double> gross = WagesWithinLimit(table, in);
  if (!gross) return 0.0;
  double annual_base = AnnualBase(table, in, *gross);
  annual_base = Adjust(table, in, 'B', annual_base);
  double annual_tax = AnnualTax(table, in.status, annual_base);
  annual_tax = Adjust(table, in, 'A', annual_tax);
  return PeriodAmount(annual_tax, in.pay_periods);
}

// --- California method --------------------------------------------------------

double CaStandardDeduction(const StateTaxTable& state, char status, int exemptions) {
  switch (status) {
    case 'S': return state.CaStdDeductionLow;
    case 'H': return state.CaStdDeductionHigh;
    case 'M': return exemptions <= 1 ? state.CaStdDeductionLow : state.CaStdDeductionHigh;
    default: return 0.0;
  }
}

// Credits for 0, 1 and 2 exemptions, then an amount for each one beyond 2.
double CaExemptionCredit(const StateTaxTable& state, char status, int exemptions) {
  const std::array<Real, 4>* credits = nullptr;
  if (status == 'S') credits = &state.CaCreditsSingle;
  if (status == 'M' || status == 'H') credits = &state.CaCreditsMarried;
  if (credits == nullptr || exemptions < 0) return 0.0;
  if (exemptions <= 2) return (*credits)[static_cast<std::size_t>(exemptions)];
  return (*credits)[2] + (exemptions - 2) * double((*credits)[3]);
}

double CaliforniaAmount(const StateTaxTable& state, const WithholdingInputs& in) {
  double annual_wages = in.pay_periods * in.gross;
  annual_wages -= in.extra_allowances * double(state.CaEstDeductionAllowance);
  annual_wages -= CaStandardDeduction(state, in.status, in.exemptions);
  double annual_tax = BracketTax(StateBlockFor(state, in.status), annual_wages);
  annual_tax -= CaExemptionCredit(state, in.status, in.exemptions);
  return PeriodAmount(annual_tax, in.pay_periods);
}

bool IsCalifornia(const StateTaxTable& state) { return state.StateCode.str() == "CA"; }

}  // namespace

double StateAmount(const StateTaxTable& state, const WithholdingInputs& in) {
  if (IsCalifornia(state)) return CaliforniaAmount(state, in);
  return GeneralMethod(state, in);
}

double LocalAmount(const LocalTaxTable& local, const WithholdingInputs& in) {
  return GeneralMethod(local, in);
}

}  // namespace payroll
