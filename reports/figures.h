// The figures of the reports for one employee record: amounts in whole
// cents and hours in thousandths, so totals are exact sums of the printed
// lines. Wages, gross and net pay follow the pay calculation (TaxableGross,
// NetPayOf); the social security, Medicare and SDI wages are capped at the
// tables' wage bases. Pure functions; no file, screen or clock.
#ifndef REPORTS_FIGURES_H_
#define REPORTS_FIGURES_H_

#include <array>
#include <cstdint>
#include <string>

#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace reports {

using Cents = std::int64_t;
using Thousandths = std::int64_t;
using TenThousandths = std::int64_t;

// An amount in dollars, rounded to cents as the calculation rounds.
Cents ToCents(double dollars);
// Hours to the thousandth.
Thousandths ToThousandths(double hours);
// Pay rates to the ten-thousandth, the four decimals a rate is kept with.
TenThousandths ToTenThousandths(double rate);

// Which member of the totals a report reads.
enum class Span { kCurrent, kMonth, kQuarter, kYear };

double MemberOf(const payroll::PeriodTotals& totals, Span span);
double DeductionOf(const payroll::EmployeeRecord& record, Span span, int index);  // index 0..5

// Pay type letter, '\0' when empty.
char PayTypeOf(const payroll::EmployeeRecord& record);
bool IsUnemployed(const payroll::EmployeeRecord& record);  // pay type "U"
bool IsNonEmployee(const payroll::EmployeeRecord& record); // pay type "N"

// The six earnings of the span, reported tips included (TaxableGross for
// the current period).
Cents WagesOf(const payroll::EmployeeRecord& record, Span span);
// Reported and collected tips of the span.
Cents TipsOf(const payroll::EmployeeRecord& record, Span span);
// Net pay: NetPayOf for the current period, the posted NetPay totals
// otherwise.
Cents NetOf(const payroll::EmployeeRecord& record, Span span);

// The figures of one employee for one span, every field of the record.
struct PayFigures {
  std::array<Thousandths, 4> hours{};  // regular, overtime one, overtime two, vacation
  // regular, vacation, bonus, commission, reported tips, collected tips
  std::array<Cents, 6> earnings{};
  Cents gross = 0;
  // federal, FICA, Medicare, state, local, SDI
  std::array<Cents, 6> taxes{};
  std::array<Cents, 6> deductions{};
  Cents net = 0;
  bool IsZero() const;
};
PayFigures PayFiguresOf(const payroll::EmployeeRecord& record, Span span);

// Something to show for the current period: a money figure or an overtime
// or vacation hour of the period, or the working date as date last paid.
// (Regular hours are left out: preparation keeps them from period to
// period.)
bool HasPeriodFigures(const payroll::EmployeeRecord& record, const std::string& working_date);
// Paid in the period, as the stubs count it: date last paid is the working
// date, or a current earning or a credit (negative deduction) is there.
bool IsPaidInPeriod(const payroll::EmployeeRecord& record, const std::string& working_date);
// The same two tests with the record's current figures already at hand.
bool HasPeriodFigures(const payroll::EmployeeRecord& record, const std::string& working_date,
                      const PayFigures& current);
bool IsPaidInPeriod(const payroll::EmployeeRecord& record, const std::string& working_date,
                    const PayFigures& current);

// Wage-base capping for the year so far. With wages W and tips T paid in
// the year up to some point: social security wages min(W - T, base), social
// security tips min(T, base - those wages), Medicare wages min(W, Medicare
// base).
struct CappedWages {
  Cents social_security_wages = 0;
  Cents social_security_tips = 0;
  Cents medicare_wages = 0;
};
CappedWages CapYear(Cents wages, Cents tips, Cents fica_base, Cents medicare_base);
// The part of a capped figure that falls in a quarter:
// min(ytd, base) - min(ytd - qtd, base).
Cents CapQuarter(Cents ytd, Cents qtd, Cents base);

// The quarterly federal return's figures of one employee (FICA-exempt
// employees, FicaExempt not "N", have no social security or Medicare
// wages). The employer's shares match what was withheld.
struct FederalQuarter {
  Cents wages = 0;
  Cents federal_tax = 0;
  Cents social_security_wages = 0;
  Cents social_security_tips = 0;
  Cents social_security_tax = 0;
  Cents employer_social_security_tax = 0;
  Cents medicare_wages = 0;
  Cents medicare_tax = 0;
  Cents employer_medicare_tax = 0;
  Cents total_taxes = 0;  // federal + both shares of social security and Medicare
  Cents additional_medicare_wages = 0;  // Form 941 line 5d
};
// From the wages as they were taxed (the companion's QTD): wages the
// income-tax wages (line 2), social security wages and tips (5a, 5b),
// Medicare wages and tips (5c), those subject to the Additional Medicare
// Tax (5d), whatever the employee's exempt flags say today. The employer
// pays no Additional Medicare Tax: its Medicare share is the Medicare tax
// withheld less that.
FederalQuarter FederalQuarterOf(const payroll::EmployeeRecord& record,
                                const payroll::EmployeeCompanion& taxed);
// The same with the wages derived from the record alone
// (payroll::DeriveCompanionTotals), as for a company without W.DA2.
FederalQuarter FederalQuarterOf(const payroll::EmployeeRecord& record,
                                const payroll::FederalTaxTable& federal);

// The state quarterly figures; SDI wages capped at the state table's SDI
// wage base when the state has SDI (HasSdi "Y") and SdiExempt is "N", 0
// otherwise.
struct StateQuarter {
  Cents state_wages = 0;
  Cents state_tax = 0;
  Cents sdi_wages = 0;
  Cents sdi_tax = 0;
};
StateQuarter StateQuarterOf(const payroll::EmployeeRecord& record,
                            const payroll::StateTaxTable& state);

// The year-end wage statement (the boxes of a W-2).
struct WageStatement {
  Cents wages = 0;                  // box 1
  Cents federal_tax = 0;            // box 2
  Cents social_security_wages = 0;  // box 3
  Cents social_security_tax = 0;    // box 4
  Cents medicare_wages = 0;         // box 5
  Cents medicare_tax = 0;           // box 6
  Cents social_security_tips = 0;   // box 7
  Cents state_wages = 0;
  Cents state_tax = 0;
  Cents local_wages = 0;
  Cents local_tax = 0;
  Cents sdi_tax = 0;
  Cents elective_deferrals = 0;  // box 12, code D: the 401(k) deductions
};
// From the wages as they were taxed (the companion's YTD): box 1 the
// income-tax wages (the gross less every pre-tax deduction), boxes 3, 5 and
// 7 the social security wages, Medicare wages and social security tips
// (less the section 125 deductions), whatever the exempt flags say today;
// box 6 the Medicare tax withheld, the Additional Medicare Tax included;
// box 12 D the year's deductions of the "pre-tax for income tax" kind.
// State and local wages are box 1's.
WageStatement WageStatementOf(const payroll::EmployeeRecord& record,
                              const payroll::EmployeeCompanion& taxed,
                              const payroll::EmployerCompanion& kinds);
// The same with the wages derived from the record alone and every deduction
// after tax, as for a company without W.DA2 and W.EM2.
WageStatement WageStatementOf(const payroll::EmployeeRecord& record,
                              const payroll::FederalTaxTable& federal);

// The year's non-employee pay: the deduction-6 credit as a positive amount.
Cents NonEmployeePayOf(const payroll::EmployeeRecord& record, Span span);

// Stubs: the year-to-date figure of a field. Until the period is posted the
// year's totals do not hold it yet, so it is YTD + Current; once posted, YTD.
double YearToDate(const payroll::PeriodTotals& totals, bool period_posted);

}  // namespace reports

#endif  // REPORTS_FIGURES_H_
