#include "payroll_run/calculation/federal_w4.h"

#include <gtest/gtest.h>

#include <cstring>

#include "payroll_data/demo_company.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/pay_calculation.h"

namespace payroll {
namespace {

EmployeeCompanion W4(const char* status, bool step2, double step3 = 0, double step4a = 0,
                     double step4b = 0) {
  EmployeeCompanion c = NewEmployeeCompanion("T1");
  c.W4Kind.assign("N");
  c.FilingStatus.assign(status);
  c.Step2.assign(step2 ? "Y" : "N");
  c.Step3 = step3;
  c.Step4a = step4a;
  c.Step4b = step4b;
  return c;
}

// Worksheet 1A by hand with the 2026 schedules of the demo tables.
TEST(FederalWorksheet, TableOfCasesWorkedByHand) {
  const FederalTaxTable federal = DemoFederalTable();
  const FederalCompanion tables = DemoFederalCompanion();
  struct Case {
    const char* what;
    EmployeeCompanion w4;
    double wages;
    int periods;
    double extra;
    double adjusted_annual;  // line 1i
    int row;
    double result;
  };
  const Case cases[] = {
      // 52,000 - 8,600 = 43,400: 1,240 + 23,500 x 12 % = 4,060; / 26 = 156.153...
      {"single, standard, biweekly", W4("S", false), 2000.00, 26, 0, 43400.00, 3, 156.15},
      // 78,000 - 12,900 = 65,100: 2,480 + 21,000 x 12 % = 5,000; / 52 = 96.153...
      {"married, standard, weekly", W4("M", false), 1500.00, 52, 0, 65100.00, 3, 96.15},
      // 72,000 - 8,600 = 63,400: 1,770 + 30,150 x 12 % = 5,388; / 24 = 224.50
      {"head, standard, semimonthly", W4("H", false), 3000.00, 24, 0, 63400.00, 3, 224.50},
      // 60,000, no Step 1 amount: 2,900 + 26,750 x 22 % = 8,785; / 12 = 732.083...
      {"single, Step 2, monthly", W4("S", true), 5000.00, 12, 0, 60000.00, 4, 732.08},
      // 104,000: 5,800 + 37,500 x 22 % = 14,050; / 26 = 540.384...
      {"married, Step 2, biweekly", W4("M", true), 4000.00, 26, 0, 104000.00, 4, 540.38},
      // 52,000: 3,870 + 6,200 x 22 % = 5,234; / 52 = 100.653...
      {"head, Step 2, weekly", W4("H", true), 1000.00, 52, 0, 52000.00, 4, 100.65},
      // 17,400: 9,900 x 10 % = 990; / 26 = 38.08 less 2,000 / 26 = 76.92: 0
      {"Step 3 above the tentative amount", W4("S", false, 2000.00), 1000.00, 26, 0, 17400.00, 2,
       0.00},
      // The extra is added after the floor at zero.
      {"Step 3 above, with 4(c)", W4("S", false, 2000.00), 1000.00, 26, 25.00, 17400.00, 2, 25.00},
      // 48,000 + 6,000 - 3,000 - 8,600 = 42,400: 1,240 + 22,500 x 12 % = 3,940;
      // / 12 = 328.333 less 1,200 / 12 = 100 plus 10.00 = 238.333...
      {"4(a), 4(b), Step 3 and 4(c)", W4("S", false, 1200.00, 6000.00, 3000.00), 4000.00, 12, 10.00,
       42400.00, 3, 238.33},
      // 60,000 - 8,600 = 51,400: 1,240 + 31,500 x 12 % = 5,020; / 4 = 1,255.00
      {"single, quarterly", W4("S", false), 15000.00, 4, 0, 51400.00, 3, 1255.00},
      // 100,000 - 12,900 = 87,100: 2,480 + 43,000 x 12 % = 7,640; / 2 = 3,820.00
      {"married, semiannual", W4("M", false), 50000.00, 2, 0, 87100.00, 3, 3820.00},
      // 4(b) above the wages: line 1i stays at 0.
      {"deductions above the wages", W4("S", false, 0, 0, 30000.00), 100.00, 52, 0, 0.00, 0, 0.00},
      // 771,400: 192,979.25 + 123,300 x 37 % = 238,600.25; / 52 = 4,588.466...
      {"top row", W4("S", false), 15000.00, 52, 0, 771400.00, 8, 4588.47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Worksheet1A w = FederalWorksheet(federal, tables, c.w4, c.wages, c.periods, c.extra);
    EXPECT_DOUBLE_EQ(w.adjusted_annual, c.adjusted_annual);
    EXPECT_EQ(w.row, c.row);
    EXPECT_DOUBLE_EQ(w.result, c.result);
  }
}

TEST(AdditionalMedicare, OnlyThePartAboveTheThreshold) {
  struct Case {
    const char* what;
    double period, before;
    double above, tax;
  };
  const Case cases[] = {
      {"below", 10000.00, 100000.00, 0, 0},
      {"reaching it exactly", 10000.00, 190000.00, 0, 0},
      {"crossing within the period", 10000.00, 195000.00, 5000.00, 45.00},
      {"already above", 10000.00, 250000.00, 10000.00, 90.00},
      {"half a cent rounds up", 1.00, 200000.00, 1.00, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AdditionalMedicare a = AdditionalMedicareOf(c.period, c.before, 200000.00, 0.9);
    EXPECT_DOUBLE_EQ(a.wages_above, c.above);
    EXPECT_DOUBLE_EQ(a.tax, c.tax);
  }
}

// Amounts stored in the records are 6-byte reals: within a hair of the cent.
#define EXPECT_CENTS(actual, expected) EXPECT_NEAR(double(actual), double(expected), 1e-6)

// The driver: which method, the Additional Medicare Tax in the Medicare
// tax, the wages recorded, and the employee a missing table cannot pay.
class W4Calculation : public testing::Test {
 protected:
  W4Calculation() : tables_{federal_, state_, local_, &federal_w4_, &employer_} {
    employee_ = NewEmployee("T1", "Tess", "Taylor", 'S');
    employee_.PayPeriods = 26;
    employee_.PayRate = 2000.00;
    employee_.FedExemptions = 1;
    ComputeGross(employee_);
  }
  FederalTaxTable federal_ = DemoFederalTable();
  FederalCompanion federal_w4_ = DemoFederalCompanion();
  StateTaxTable state_{};
  LocalTaxTable local_{};
  EmployerCompanion employer_{};
  TaxTables tables_;
  EmployeeRecord employee_;
};

TEST_F(W4Calculation, TheW4KindPicksTheMethod) {
  EmployeeCompanion old_form = NewEmployeeCompanion("T1");
  EmployeeRecord allowance = employee_;
  ASSERT_EQ(CalculatePay(allowance, &old_form, tables_), PayCalculation::kDone);
  // 52,000 - 4,300 = 47,700: 1,240 + 27,800 x 12 % = 4,576; / 26 = 176.00
  EXPECT_CENTS(allowance.FedTax.Current, 176.00);

  EmployeeCompanion new_form = W4("S", false);
  EmployeeRecord worksheet = employee_;
  ASSERT_EQ(CalculatePay(worksheet, &new_form, tables_), PayCalculation::kDone);
  EXPECT_CENTS(worksheet.FedTax.Current, 156.15);
  EXPECT_CENTS(new_form.FederalWages.Current, 2000.00);
  EXPECT_CENTS(new_form.SocialSecurityWages.Current, 2000.00);
  EXPECT_CENTS(new_form.MedicareWages.Current, 2000.00);

  // Exempt: the federal tax keeps what it holds, whatever the form.
  worksheet.FedExempt = "Y";
  worksheet.FedTax.Current = 12.34;
  ASSERT_EQ(CalculatePay(worksheet, &new_form, tables_), PayCalculation::kDone);
  EXPECT_CENTS(worksheet.FedTax.Current, 12.34);
}

TEST_F(W4Calculation, WithoutTheCompanionTableA2020FormIsNotPaid) {
  TaxTables without{federal_, state_, local_, nullptr, nullptr};
  EmployeeCompanion new_form = W4("M", false);
  EmployeeRecord record = employee_;
  record.FedTax.Current = 1.00;
  const EmployeeCompanion before = new_form;
  EXPECT_EQ(CalculatePay(record, &new_form, without), PayCalculation::kNoW4Tables);
  EXPECT_CENTS(record.FedTax.Current, 1.00);
  EXPECT_CENTS(record.FicaTax.Current, 0.00) << "nothing at all was calculated";
  EXPECT_EQ(std::memcmp(&before, &new_form, sizeof before), 0);
  // A 2019-or-earlier form is paid as always.
  EmployeeCompanion old_form = NewEmployeeCompanion("T1");
  EXPECT_EQ(CalculatePay(record, &old_form, without), PayCalculation::kDone);
  EXPECT_CENTS(record.FedTax.Current, 176.00);
  // So is an employee exempt from federal tax: no worksheet is needed.
  record.FedExempt = "Y";
  EXPECT_EQ(CalculatePay(record, &new_form, without), PayCalculation::kDone);
  EXPECT_CENTS(new_form.FederalWages.Current, 2000.00);
}

// 1,300,000.00 in one period: 1.45 % is 18,850.00 and 0.9 % of the
// 1,100,000.00 above 200,000.00 is 9,900.00.
TEST_F(W4Calculation, AdditionalMedicareJoinsTheMedicareTax) {
  struct Case {
    const char* what;
    double pay, medicare_ytd_wages;
    const char* fica_exempt;
    double medicare_tax, above, additional;
  };
  const Case cases[] = {
      {"crossing in the period", 1300000.00, 0, "N", 28750.00, 1100000.00, 9900.00},
      {"already above", 10000.00, 250000.00, "N", 235.00, 10000.00, 90.00},
      {"below", 10000.00, 50000.00, "N", 145.00, 0, 0},
      {"FICA-exempt", 1300000.00, 0, "Y", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord record = employee_;
    record.PayRate = c.pay;
    record.FicaExempt = c.fica_exempt;
    ComputeGross(record);
    EmployeeCompanion companion = NewEmployeeCompanion("T1");
    companion.MedicareWages.YTD = c.medicare_ytd_wages;
    ASSERT_EQ(CalculatePay(record, &companion, tables_), PayCalculation::kDone);
    EXPECT_CENTS(record.MedicareTax.Current, c.medicare_tax);
    EXPECT_CENTS(companion.AddlMedicareWages.Current, c.above);
    EXPECT_CENTS(companion.AddlMedicareTax.Current, c.additional);
    EXPECT_CENTS(companion.MedicareWages.Current, c.fica_exempt[0] == 'N' ? c.pay : 0.0);
  }
}

// 2,000.00 biweekly with 100.00 in deduction 1 and 50.00 in deduction 2.
TEST_F(W4Calculation, PreTaxKindsReduceTheirWages) {
  state_.HasIncomeTax = "Y";
  state_.TaxBase = "G";
  state_.TaxMethod = "P";
  state_.FlatPercent = 1.0;
  state_.HasSdi = "Y";
  state_.SdiRate = 1.0;
  state_.SdiWageBase = 999999.00;
  employee_.StandingDeductions[0] = 100.00;
  employee_.StandingDeductions[1] = 50.00;
  struct Case {
    const char* what;
    const char* kind1;
    const char* kind2;
    double income, fica;
  };
  const Case cases[] = {
      {"after tax", "A", "", 2000.00, 2000.00},
      {"401(k) and after tax", "K", "A", 1900.00, 2000.00},
      {"section 125 and 401(k)", "C", "K", 1850.00, 1900.00},
      {"both section 125", "C", "C", 1850.00, 1850.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    employer_.DeductionKind[0].assign(c.kind1);
    employer_.DeductionKind[1].assign(c.kind2);
    EmployeeRecord record = employee_;
    EmployeeCompanion companion = W4("S", false);
    ASSERT_EQ(CalculatePay(record, &companion, tables_), PayCalculation::kDone);
    const EmployeeCompanion expected_w4 = W4("S", false);
    EXPECT_CENTS(record.FedTax.Current,
                 FederalWorksheet(federal_, federal_w4_, expected_w4, c.income, 26, 0).result);
    EXPECT_CENTS(record.StateTax.Current, RoundToCents(c.income * 0.01));
    EXPECT_CENTS(record.FicaTax.Current, RoundToCents(c.fica * 0.062));
    EXPECT_CENTS(record.MedicareTax.Current, RoundToCents(c.fica * 0.0145));
    EXPECT_CENTS(record.SdiTax.Current, RoundToCents(c.fica * 0.01));
    EXPECT_CENTS(companion.FederalWages.Current, c.income);
    EXPECT_CENTS(companion.SocialSecurityWages.Current, c.fica);
    EXPECT_CENTS(companion.MedicareWages.Current, c.fica);
  }
}

// The social security wage base caps the recorded wages; tips come after
// wages, as the W-2 splits them.
TEST_F(W4Calculation, RecordedSocialSecurityWagesStopAtTheBase) {
  EmployeeRecord record = employee_;
  record.ReportedTips.Current = 300.00;
  record.RegularPay.YTD = 183000.00;  // 1,500.00 of room left
  EmployeeCompanion companion = W4("S", false);
  ASSERT_EQ(CalculatePay(record, &companion, tables_), PayCalculation::kDone);
  EXPECT_CENTS(companion.SocialSecurityWages.Current, 1500.00);
  EXPECT_CENTS(companion.SocialSecurityTips.Current, 0.00);
  EXPECT_CENTS(companion.MedicareWages.Current, 2300.00);
  EXPECT_CENTS(record.FicaTax.Current, RoundToCents(184500.00 * 0.062));
}

}  // namespace
}  // namespace payroll
