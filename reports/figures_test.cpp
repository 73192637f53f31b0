#include "reports/figures.h"

#include <gtest/gtest.h>

#include "payroll_data/w4_files.h"
#include "reports/test_company.h"

namespace reports {
namespace {

using testing::SmallCompany;

const payroll::EmployeeRecord& Employee(const Company& company, const std::string& code) {
  for (const payroll::EmployeeRecord& record : company.employees) {
    if (record.EmployeeNo.str() == code) return record;
  }
  ADD_FAILURE() << "no employee " << code;
  return company.employees.front();
}

TEST(Figures, CentsAndThousandthsRoundAsTheCalculationDoes) {
  EXPECT_EQ(238, ToCents(2.375));
  EXPECT_EQ(-238, ToCents(-2.375));
  EXPECT_EQ(2200, ToCents(21.999));
  EXPECT_EQ(40125, ToThousandths(40.125));
}

TEST(Figures, WageBaseCapping) {
  struct Case {
    const char* what;
    Cents ytd, qtd, base, quarter;
  };
  const Case quarters[] = {
      {"below the base all year", 400000, 200000, 1000000, 200000},
      {"crosses the base in the quarter", 1200000, 500000, 1000000, 300000},
      {"reached the base before the quarter", 1500000, 300000, 1000000, 0},
      {"ends exactly on the base", 1000000, 400000, 1000000, 400000},
      {"zero base", 500000, 500000, 0, 0},
  };
  for (const Case& c : quarters) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.quarter, CapQuarter(c.ytd, c.qtd, c.base));
  }
  // Tips come after the other wages under the social security base.
  CappedWages year = CapYear(600000, 100000, 1000000, 1200000);
  EXPECT_EQ(500000, year.social_security_wages);
  EXPECT_EQ(100000, year.social_security_tips);
  EXPECT_EQ(600000, year.medicare_wages);
  year = CapYear(1200000, 50000, 1000000, 1100000);
  EXPECT_EQ(1000000, year.social_security_wages);
  EXPECT_EQ(0, year.social_security_tips);
  EXPECT_EQ(1100000, year.medicare_wages);
  year = CapYear(1000000, 300000, 1000000, 2000000);
  EXPECT_EQ(700000, year.social_security_wages);
  EXPECT_EQ(300000, year.social_security_tips);
}

TEST(Figures, FederalQuarterAcrossTheWageBaseAndForTheFicaExempt) {
  const Company company = SmallCompany();
  // Ann: 7,000.00 before the quarter, 5,000.00 in it, base 10,000.00.
  FederalQuarter q = FederalQuarterOf(Employee(company, "A0003"), company.federal);
  EXPECT_EQ(500000, q.wages);
  EXPECT_EQ(300000, q.social_security_wages);
  EXPECT_EQ(0, q.social_security_tips);
  EXPECT_EQ(500000, q.medicare_wages);  // Medicare base 12,000.00 reached exactly
  EXPECT_EQ(18600, q.social_security_tax);
  EXPECT_EQ(18600, q.employer_social_security_tax);
  EXPECT_EQ(7250, q.employer_medicare_tax);
  EXPECT_EQ(50000 + 2 * 18600 + 2 * 7250, q.total_taxes);
  // Cy is FICA-exempt: his wages count, none of them for social security or Medicare.
  q = FederalQuarterOf(Employee(company, "A0002"), company.federal);
  EXPECT_EQ(300000, q.wages);
  EXPECT_EQ(0, q.social_security_wages);
  EXPECT_EQ(0, q.medicare_wages);
  EXPECT_EQ(24000, q.total_taxes);
}

TEST(Figures, StateQuarterCapsSdiWagesOnlyForThoseWhoPayIt) {
  const Company company = SmallCompany();
  StateQuarter q = StateQuarterOf(Employee(company, "A0003"), company.state);
  EXPECT_EQ(500000, q.state_wages);
  EXPECT_EQ(100000, q.sdi_wages);  // 8,000.00 base less 7,000.00 before the quarter
  q = StateQuarterOf(Employee(company, "A0001"), company.state);
  EXPECT_EQ(200000, q.sdi_wages);
  EXPECT_EQ(2000, q.sdi_tax);
  q = StateQuarterOf(Employee(company, "A0002"), company.state);  // SdiExempt "Y"
  EXPECT_EQ(300000, q.state_wages);
  EXPECT_EQ(0, q.sdi_wages);
}

TEST(Figures, StateQuarterHasNoSdiWagesWhereTheStateHasNoSdi) {
  Company company = SmallCompany();
  for (const char* has_sdi : {"N", " "}) {
    SCOPED_TRACE(has_sdi);
    company.state.HasSdi = has_sdi;
    for (const char* code : {"A0003", "A0001"}) {
      const StateQuarter q = StateQuarterOf(Employee(company, code), company.state);
      EXPECT_GT(q.state_wages, 0) << code;
      EXPECT_EQ(0, q.sdi_wages) << code;
    }
  }
}

TEST(Figures, WageStatementBoxes) {
  const Company company = SmallCompany();
  WageStatement w = WageStatementOf(Employee(company, "A0003"), company.federal);
  EXPECT_EQ(1200000, w.wages);
  EXPECT_EQ(120000, w.federal_tax);
  EXPECT_EQ(1000000, w.social_security_wages);
  EXPECT_EQ(0, w.social_security_tips);
  EXPECT_EQ(1200000, w.medicare_wages);
  EXPECT_EQ(17400, w.medicare_tax);
  EXPECT_EQ(1200000, w.state_wages);
  w = WageStatementOf(Employee(company, "A0002"), company.federal);
  EXPECT_EQ(900000, w.wages);
  EXPECT_EQ(0, w.social_security_wages);
  EXPECT_EQ(0, w.medicare_wages);
}

TEST(Figures, NonEmployeePayIsTheDeductionSixCreditAsAPositiveAmount) {
  const Company company = SmallCompany();
  const payroll::EmployeeRecord& di = Employee(company, "A0004");
  EXPECT_EQ(120000, NonEmployeePayOf(di, Span::kYear));
  EXPECT_EQ(30000, NonEmployeePayOf(di, Span::kCurrent));
}

TEST(Figures, WhoCountsAsPaidInThePeriod) {
  const Company company = SmallCompany();
  const std::string& date = company.working_date;
  EXPECT_TRUE(IsPaidInPeriod(Employee(company, "A0003"), date));
  EXPECT_TRUE(IsPaidInPeriod(Employee(company, "A0004"), date));  // a credit only
  // Last period's regular hours stay in the record; they are not a payment.
  EXPECT_FALSE(IsPaidInPeriod(Employee(company, "A0002"), date));
  EXPECT_FALSE(HasPeriodFigures(Employee(company, "A0002"), date));
  payroll::EmployeeRecord stamped = Employee(company, "A0002");
  stamped.DateLastPaid = date;  // calculated with nothing to pay
  EXPECT_TRUE(IsPaidInPeriod(stamped, date));
  payroll::EmployeeRecord overtime = Employee(company, "A0002");
  overtime.OvertimeOneHours.Current = 2.0;
  EXPECT_TRUE(HasPeriodFigures(overtime, date));
}

TEST(Figures, YearToDateAddsThePeriodUntilItIsPosted) {
  payroll::PeriodTotals totals;
  testing::SetTotals(totals, 100.00, 300.00, 600.00, 1200.00);
  EXPECT_DOUBLE_EQ(1300.00, YearToDate(totals, false));
  EXPECT_DOUBLE_EQ(1200.00, YearToDate(totals, true));
}

TEST(Figures, NetPayIsTheCalculationsForThePeriodAndThePostedTotalsOtherwise) {
  const Company company = SmallCompany();
  const payroll::EmployeeRecord& bob = Employee(company, "A0001");
  // 1,000.00 less 206.50 of taxes less 25.00 plus the 10.00 credit.
  EXPECT_EQ(77850, NetOf(bob, Span::kCurrent));
  EXPECT_EQ(311400, NetOf(bob, Span::kYear));
  EXPECT_EQ(44246, NetOf(Employee(company, "A0003"), Span::kCurrent));
}

TEST(Figures, WageStatementFromTheWagesAsTaxed) {
  // 60,000.00 paid this year with a 401(k) of 5,000.00 (deduction 1), a
  // section 125 premium of 1,200.00 (deduction 2) and an after-tax 300.00
  // (deduction 3); taxed for social security and Medicare all year, then
  // marked FICA-exempt.
  payroll::EmployeeRecord record = payroll::NewEmployee("A1", "Ann", "Lee", 'S');
  record.RegularPay.YTD = 60000.0;
  record.DeductionsYTD[0] = 5000.0;
  record.DeductionsYTD[1] = 1200.0;
  record.DeductionsYTD[2] = 300.0;
  record.FicaTax.YTD = 3645.60;
  record.MedicareTax.YTD = 852.60;
  record.FicaExempt = "Y";
  payroll::EmployeeCompanion taxed = payroll::NewEmployeeCompanion("A1");
  taxed.FederalWages.YTD = 53800.0;
  taxed.SocialSecurityWages.YTD = 58800.0;
  taxed.MedicareWages.YTD = 58800.0;
  payroll::EmployerCompanion kinds{};
  kinds.DeductionKind[0] = "K";
  kinds.DeductionKind[1] = "C";
  kinds.DeductionKind[2] = "A";

  const WageStatement w = WageStatementOf(record, taxed, kinds);
  EXPECT_EQ(5380000, w.wages);                  // box 1: less both pre-tax deductions
  EXPECT_EQ(5880000, w.social_security_wages);  // box 3: less the section 125 one
  EXPECT_EQ(364560, w.social_security_tax);
  EXPECT_EQ(5880000, w.medicare_wages);     // box 5
  EXPECT_EQ(500000, w.elective_deferrals);  // box 12 D
  EXPECT_EQ(5380000, w.state_wages);
  EXPECT_EQ(5380000, w.local_wages);
  // Derived from today's flag alone, box 3 would say nothing was taxed.
  EXPECT_EQ(0, WageStatementOf(record, SmallCompany().federal).social_security_wages);
}

TEST(Figures, AdditionalMedicareTaxIsTheEmployeesAlone) {
  // 1,300,000.00 in one quarter: 1.45 % of it and 0.9 % of the 1,100,000.00
  // above 200,000.00 withheld, 28,750.00 in all.
  payroll::EmployeeRecord record = payroll::NewEmployee("A1", "Ann", "Lee", 'S');
  record.RegularPay.QTD = record.RegularPay.YTD = 1300000.0;
  record.MedicareTax.QTD = record.MedicareTax.YTD = 28750.0;
  payroll::EmployeeCompanion taxed = payroll::NewEmployeeCompanion("A1");
  taxed.FederalWages.QTD = taxed.FederalWages.YTD = 1300000.0;
  taxed.MedicareWages.QTD = taxed.MedicareWages.YTD = 1300000.0;
  taxed.AddlMedicareWages.QTD = taxed.AddlMedicareWages.YTD = 1100000.0;
  taxed.AddlMedicareTax.QTD = taxed.AddlMedicareTax.YTD = 9900.0;

  const FederalQuarter q = FederalQuarterOf(record, taxed);
  EXPECT_EQ(130000000, q.medicare_wages);             // line 5c
  EXPECT_EQ(110000000, q.additional_medicare_wages);  // line 5d
  EXPECT_EQ(2875000, q.medicare_tax);
  EXPECT_EQ(1885000, q.employer_medicare_tax);
  EXPECT_EQ(2875000 + 1885000, q.total_taxes);
  EXPECT_EQ(2875000, WageStatementOf(record, taxed, {}).medicare_tax);  // box 6
}

}  // namespace
}  // namespace reports
