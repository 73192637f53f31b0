#include "reports/figures.h"

#include <gtest/gtest.h>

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

TEST(Figures, NonEmployeeThresholdFollowsTheWorkingYear) {
  struct Case {
    const char* working_date;
    Cents minimum;
  };
  const Case cases[] = {
      {"06/14/19", 60000},  {"12/31/25", 60000}, {"01/01/26", 200000},
      {"07/01/79", 200000}, {"01/01/99", 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working_date);
    EXPECT_EQ(c.minimum, DefaultNonEmployeeMinimum(c.working_date));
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

}  // namespace
}  // namespace reports
