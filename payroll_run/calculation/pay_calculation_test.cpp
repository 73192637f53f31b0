#include "payroll_run/calculation/pay_calculation.h"

#include <gtest/gtest.h>

namespace payroll {
namespace {

// An amount as a record field holds it: the nearest 6-byte real.
double Stored(double amount) { return Real(amount); }

TEST(ComputeGross, ByPayType) {
  struct Case {
    const char* what;
    const char* pay_type;
    double rate;
    double regular_hours;
    double overtime_one_hours;
    double vacation_hours;
    double regular_pay;
    double vacation_pay;
  };
  // Vacation pay and regular pay start at 33.00 and 99.00.
  const Case cases[] = {
      {"hourly with overtime and vacation", "H", 10.00, 40.0, 5.0, 8.0, 475.00, 80.00},
      {"each term rounded: 21.999 gives 22.00", "H", 7.333, 3.0, 0.0, 0.0, 22.00, 0.00},
      {"salary ignores the hours", "S", 1250.00, 40.0, 5.0, 8.0, 1250.00, 33.00},
      {"commission draw", "C", 800.00, 0.0, 0.0, 0.0, 800.00, 33.00},
      {"non-employee left alone", "N", 10.00, 40.0, 0.0, 8.0, 99.00, 33.00},
      {"unemployed left alone", "U", 10.00, 40.0, 0.0, 8.0, 99.00, 33.00},
      {"no pay type", "", 10.00, 40.0, 0.0, 8.0, 99.00, 33.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord record{};
    record.PayType = c.pay_type;
    record.PayRate = c.rate;
    record.OvertimeRateOne = 15.00;
    record.RateTwo = 20.00;
    record.RegularHours.Current = c.regular_hours;
    record.OvertimeOneHours.Current = c.overtime_one_hours;
    record.VacationHours.Current = c.vacation_hours;
    record.RegularPay.Current = 99.00;
    record.VacationPay.Current = 33.00;
    ComputeGross(record);
    EXPECT_EQ(Stored(c.regular_pay), record.RegularPay.Current);
    EXPECT_EQ(Stored(c.vacation_pay), record.VacationPay.Current);
  }
}

template <int N>
void SetBracket(BracketBlock<N>& block, int number, double over, double base_tax,
                double percent) {
  block.Over[number - 1] = over;
  block.BaseTax[number - 1] = base_tax;
  block.Percent[number - 1] = percent;
}

// A company with every tax switched on: federal brackets and allowance,
// FICA 6.2 percent to 50,000.00, Medicare 1.45 percent to 125,000.00, a 5
// percent state tax on gross with 1 percent SDI to 20,000.00, and a local
// surtax of 25 percent on the state tax.
class PayCalculation : public testing::Test {
 protected:
  PayCalculation() {
    federal_.FedAllowance = 2000.00;
    federal_.FicaRate = 6.2;
    federal_.FicaWageBase = 50000.00;
    federal_.MedicareRate = 1.45;
    federal_.MedicareWageBase = 125000.00;
    SetBracket(federal_.FedSingleTable, 1, 1000.00, 0.00, 15.0);
    SetBracket(federal_.FedSingleTable, 2, 20000.00, 2850.00, 28.0);
    state_.HasIncomeTax = "Y";
    state_.TaxBase = "G";
    state_.TaxMethod = "P";
    state_.FlatPercent = 5.0;
    state_.HasSdi = "Y";
    state_.SdiRate = 1.0;
    state_.SdiWageBase = 20000.00;
    local_.HasIncomeTax = "Y";
    local_.TaxBase = "T";
    local_.TaxBaseTax = "S";
    local_.TaxMethod = "P";
    local_.FlatPercent = 25.0;

    // Weekly hourly employee, single, one exemption, every tax calculated.
    employee_.PayType = "H";
    employee_.PayPeriods = 52;
    employee_.PayRate = 10.00;
    employee_.OvertimeRateOne = 15.00;
    employee_.RegularHours.Current = 40.0;
    employee_.OvertimeOneHours.Current = 5.0;
    employee_.FedMaritalStatus = "S";
    employee_.StateMaritalStatus = "S";
    employee_.FedExemptions = 1;
    for (Flag* flag : {&employee_.FedExempt, &employee_.FicaExempt, &employee_.StateExempt,
                       &employee_.LocalExempt, &employee_.SdiExempt}) {
      *flag = "N";
    }
    employee_.StandingDeductions[0] = 10.00;
    employee_.StandingDeductions[1] = 5.00;
  }

  void Calculate() { CalculatePay(employee_, TaxTables{federal_, state_, local_}); }

  FederalTaxTable federal_{};
  StateTaxTable state_{};
  LocalTaxTable local_{};
  EmployeeRecord employee_{};
};

TEST_F(PayCalculation, EveryStepOfAnHourlyPay) {
  ComputeGross(employee_);
  Calculate();
  EXPECT_EQ(Stored(475.00), employee_.RegularPay.Current);
  // 24,700.00 - 2,000.00: 2,850.00 + 2,700.00 x 28% = 3,606.00 / 52 = 69.346
  EXPECT_EQ(Stored(69.35), employee_.FedTax.Current);
  EXPECT_EQ(Stored(29.45), employee_.FicaTax.Current);
  EXPECT_EQ(Stored(6.89), employee_.MedicareTax.Current);  // 6.8875
  EXPECT_EQ(Stored(23.75), employee_.StateTax.Current);
  EXPECT_EQ(Stored(5.94), employee_.LocalTax.Current);  // 25% of the state tax just stored
  EXPECT_EQ(Stored(4.75), employee_.SdiTax.Current);
  EXPECT_EQ(Stored(15.00), employee_.TotalDeductions.Current);
  EXPECT_DOUBLE_EQ(319.87, NetPayOf(employee_));
}

TEST_F(PayCalculation, LaterStepsReadWhatEarlierStepsStored) {
  employee_.RegularPay.Current = 500.00;
  employee_.AddlFedWithholding = 10.00;
  employee_.AddlStateWithholding = 2.00;
  state_.TaxBase = "T";  // 12 percent of the annual federal tax
  state_.FlatPercent = 12.0;
  Calculate();
  EXPECT_EQ(Stored(86.35), employee_.FedTax.Current);  // 76.346 + 10.00, rounded once
  // 12% of 52 x 86.35 is 10.362 a period, plus the additional 2.00.
  EXPECT_EQ(Stored(12.36), employee_.StateTax.Current);
  EXPECT_EQ(Stored(3.09), employee_.LocalTax.Current);  // 25% of 12.36

  // An exempt employee's hand-entered federal tax feeds the state in the same way.
  employee_.FedExempt = "Y";
  employee_.FedTax.Current = 50.00;
  Calculate();
  EXPECT_EQ(Stored(50.00), employee_.FedTax.Current);
  EXPECT_EQ(Stored(8.00), employee_.StateTax.Current);
}

TEST_F(PayCalculation, OnlyFlagsOfExactlyNAreCalculated) {
  struct Case {
    const char* what;
    const char* flag;
  };
  const Case cases[] = {{"exempt", "Y"}, {"blank", ""}, {"lower case", "n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord record = employee_;
    record.RegularPay.Current = 500.00;
    for (Flag* flag : {&record.FedExempt, &record.FicaExempt, &record.StateExempt,
                       &record.LocalExempt, &record.SdiExempt}) {
      *flag = c.flag;
    }
    record.FedTax.Current = 1.11;
    record.FicaTax.Current = 2.22;
    record.MedicareTax.Current = 3.33;
    record.StateTax.Current = 4.44;
    record.LocalTax.Current = 5.55;
    record.SdiTax.Current = 6.66;
    record.DeductionsCurrent[0] = 99.00;  // typed over before F9
    CalculatePay(record, TaxTables{federal_, state_, local_});
    EXPECT_EQ(Stored(1.11), record.FedTax.Current);
    EXPECT_EQ(Stored(2.22), record.FicaTax.Current);
    EXPECT_EQ(Stored(3.33), record.MedicareTax.Current);
    EXPECT_EQ(Stored(4.44), record.StateTax.Current);
    EXPECT_EQ(Stored(5.55), record.LocalTax.Current);
    EXPECT_EQ(Stored(6.66), record.SdiTax.Current);
    EXPECT_EQ(Stored(10.00), record.DeductionsCurrent[0]);  // the deductions are refreshed
  }
}

TEST_F(PayCalculation, FicaExemptionLeavesSdiCalculated) {
  employee_.RegularPay.Current = 500.00;
  employee_.FicaExempt = "Y";
  employee_.FicaTax.Current = 7.00;
  employee_.MedicareTax.Current = 8.00;
  Calculate();
  EXPECT_EQ(Stored(7.00), employee_.FicaTax.Current);
  EXPECT_EQ(Stored(8.00), employee_.MedicareTax.Current);
  EXPECT_EQ(Stored(5.00), employee_.SdiTax.Current);

  // A state without SDI sets it to 0 over an amount typed by hand.
  state_.HasSdi = "N";
  employee_.SdiTax.Current = 12.34;
  Calculate();
  EXPECT_EQ(Stored(0.00), employee_.SdiTax.Current);
}

TEST_F(PayCalculation, WageBasesUseTheYearBeforeThisPeriod) {
  employee_.RegularPay.Current = 500.00;
  employee_.RegularPay.YTD = 49000.00;
  employee_.BonusPay.YTD = 900.00;  // 49,900.00 before this period
  employee_.FicaTax.YTD = 3093.80;
  employee_.SdiTax.YTD = 200.00;  // SDI base passed long ago
  Calculate();
  EXPECT_EQ(Stored(6.20), employee_.FicaTax.Current);
  EXPECT_EQ(Stored(7.25), employee_.MedicareTax.Current);
  EXPECT_EQ(Stored(0.00), employee_.SdiTax.Current);
}

TEST_F(PayCalculation, DeductionsRefreshedFromTheStandingAmounts) {
  employee_.StandingDeductions[0] = 10.004;
  employee_.StandingDeductions[1] = 10.004;
  employee_.DeductionsCurrent[5] = -25.00;  // typed over before F9
  Calculate();
  EXPECT_EQ(Stored(10.00), employee_.DeductionsCurrent[0]);
  EXPECT_EQ(Stored(10.00), employee_.DeductionsCurrent[1]);
  EXPECT_EQ(Stored(0.00), employee_.DeductionsCurrent[5]);
  EXPECT_EQ(Stored(20.01), employee_.TotalDeductions.Current);  // the sum 20.008, rounded
}

TEST_F(PayCalculation, FederalTaxPerPeriod) {
  struct Case {
    const char* what;
    double gross;
    int exemptions;
    double additional;
    double fed_tax;
  };
  const Case cases[] = {
      {"3,970.00 / 52 = 76.346", 500.00, 1, 0.00, 76.35},
      {"additional withholding, rounded once", 500.00, 1, 10.00, 86.35},
      {"negative additional withholding", 500.00, 1, -1.00, 75.35},
      {"149.99 / 52 = 2.884", 38.46, 0, 0.00, 2.88},
      {"allowances above the wages: the additional only", 500.00, 20, 5.00, 5.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord record = employee_;
    record.RegularPay.Current = c.gross;
    record.FedExemptions = static_cast<std::int16_t>(c.exemptions);
    record.AddlFedWithholding = c.additional;
    CalculatePay(record, TaxTables{federal_, state_, local_});
    EXPECT_EQ(Stored(c.fed_tax), record.FedTax.Current);
  }
}

TEST_F(PayCalculation, TablesWithoutIncomeTaxSetStateAndLocalToZero) {
  employee_.RegularPay.Current = 500.00;
  employee_.StateTax.Current = 9.99;  // typed by hand
  employee_.LocalTax.Current = 8.88;
  employee_.AddlStateWithholding = 3.00;
  state_.HasIncomeTax = "N";
  local_.HasIncomeTax = "N";
  Calculate();
  EXPECT_EQ(Stored(3.00), employee_.StateTax.Current);
  EXPECT_EQ(Stored(0.00), employee_.LocalTax.Current);
}

TEST_F(PayCalculation, NoPayPeriodsOrUnknownStatusGivesNoAnnualisedTax) {
  struct Case {
    const char* what;
    int pay_periods;
    const char* status;
  };
  const Case cases[] = {{"no pay periods", 0, "S"}, {"status with no block", 52, "Q"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord record = employee_;
    record.RegularPay.Current = 500.00;
    record.PayPeriods = static_cast<std::int16_t>(c.pay_periods);
    record.FedMaritalStatus = c.status;
    record.StateMaritalStatus = c.status;
    record.AddlFedWithholding = 10.00;
    record.AddlStateWithholding = 2.00;
    state_.TaxMethod = "T";
    local_.TaxMethod = "T";
    CalculatePay(record, TaxTables{federal_, state_, local_});
    EXPECT_EQ(Stored(10.00), record.FedTax.Current);
    EXPECT_EQ(Stored(2.00), record.StateTax.Current);
    EXPECT_EQ(Stored(0.00), record.LocalTax.Current);
    EXPECT_EQ(Stored(31.00), record.FicaTax.Current);  // not annualised
  }
}

TEST(NetPayOf, EarningsLessTaxesAndDeductions) {
  EmployeeRecord collected{};
  collected.RegularPay.Current = 400.00;
  collected.CollectedTips.Current = 50.00;
  collected.FedTax.Current = 40.00;
  collected.DeductionsCurrent[2] = 10.005;  // typed by hand, not yet rounded
  EmployeeRecord reported = collected;
  reported.CollectedTips.Current = 0.00;
  reported.ReportedTips.Current = 50.00;
  // Both tips are taxed alike; only collected tips are paid out.
  EXPECT_DOUBLE_EQ(TaxableGross(collected), TaxableGross(reported));
  EXPECT_DOUBLE_EQ(400.00, NetPayOf(collected));  // 399.995 rounds away from zero
  EXPECT_DOUBLE_EQ(350.00, NetPayOf(reported));

  EmployeeRecord non_employee{};
  non_employee.DeductionsCurrent[5] = -300.00;
  EXPECT_DOUBLE_EQ(300.00, NetPayOf(non_employee));

  EmployeeRecord overdrawn{};
  overdrawn.RegularPay.Current = 100.00;
  overdrawn.VacationPay.Current = 20.00;
  overdrawn.CommissionPay.Current = 30.00;
  overdrawn.BonusPay.Current = 40.00;
  overdrawn.SdiTax.Current = 1.00;
  overdrawn.LocalTax.Current = 2.00;
  overdrawn.MedicareTax.Current = 3.00;
  overdrawn.DeductionsCurrent[0] = 250.00;
  EXPECT_DOUBLE_EQ(-66.00, NetPayOf(overdrawn));
}

}  // namespace
}  // namespace payroll
