/*
 * Checks the withholding methods against hand-worked figures. Each test builds table records from
 * zeroed values and sets only the fields its cases need. The state and local tests start every
 * case from one shared table and set of inputs, then apply the case's change function before
 * calling StateAmount or LocalAmount. A case therefore shows only what differs from the base
 * figure.
 */
#include "payroll_run/calculation/withholding.h"

#include <gtest/gtest.h>

namespace payroll {
namespace {

// Stores the bound, base tax and percent at index number - 1, so brackets count from 1 as in the
// figures.
template <int N>
void SetBracket(BracketBlock<N>& block, int number, double over, double base_tax,
                double percent) {
  block.Over[number - 1] = over;
  block.BaseTax[number - 1] = base_tax;
  block.Percent[number - 1] = percent;
}

// The federal table of the worked figures: single block 1,000.00 / 0.00 /
// 15 percent and 20,000.00 / 2,850.00 / 28 percent, allowance 2,000.00.
FederalTaxTable WorkedFederalTable() {
  // 2,850.00 is the first bracket's tax at 20,000.00 (19,000.00 at 15 percent), so the two
  // brackets meet without a step.
  FederalTaxTable federal{};
  federal.FedAllowance = 2000.00;
  SetBracket(federal.FedSingleTable, 1, 1000.00, 0.00, 15.0);
  SetBracket(federal.FedSingleTable, 2, 20000.00, 2850.00, 28.0);
  return federal;
}

TEST(AnnualFederalTax, WorkedFigures) {
  const FederalTaxTable federal = WorkedFederalTable();
  struct Case {
    const char* what;
    int pay_periods;
    int exemptions;
    double gross;
    char status;
    double annual_tax;
  };
  // Weekly 500.00 with one exemption: 26,000.00 less 2,000.00 is 24,000.00, 4,000.00 above
  // 20,000.00, so 2,850.00 plus 28 percent of 4,000.00 gives 3,970.00. One cent above bound 2 adds
  // only 0.0028, which the cents drop.
  const Case cases[] = {
      {"weekly 500.00, one exemption", 52, 1, 500.00, 'S', 3970.00},
      {"weekly 38.46: 149.988 rounded", 52, 0, 38.46, 'S', 149.99},
      {"taxable exactly at bound 2", 2, 1, 11000.00, 'S', 2850.00},
      {"one cent above bound 2", 1, 1, 22000.01, 'S', 2850.00},
      {"allowances above the wages", 52, 20, 500.00, 'S', 0.00},
      {"married block empty", 52, 1, 500.00, 'M', 0.00},
      {"no block for status H", 52, 1, 500.00, 'H', 0.00},
      {"no pay periods", 0, 1, 500.00, 'S', 0.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No pay periods leaves -2,000.00 taxable, since AnnualFederalTax puts no floor on it; the
    // case expects the bracket step to give 0 for it.
    EXPECT_DOUBLE_EQ(c.annual_tax,
                     AnnualFederalTax(federal, c.pay_periods, c.exemptions, c.gross, c.status));
  }
}

TEST(CappedTax, WageBaseCases) {
  struct Case {
    const char* what;
    double gross;
    double ytd_gross;
    double tax_so_far;
    double wage_base;
    double tax;
  };
  // At 6.2 percent of a 50,000.00 base the year's tax is 3,100.00; the crossing cases subtract
  // what was withheld, giving 6.20 and -1.20. The half cent case is 0.25 x 6.2 percent = 0.0155,
  // rounded to 0.02.
  const Case cases[] = {
      {"reaching the base exactly is the normal case", 500.00, 49500.00, 0.00, 50000.00, 31.00},
      {"crossing: the year's tax less what was withheld", 500.00, 49900.00, 3093.80, 50000.00,
       6.20},
      {"crossing after too much was withheld", 500.00, 49900.00, 3101.20, 50000.00, -1.20},
      {"base already reached", 500.00, 50000.00, 3100.00, 50000.00, 0.00},
      {"nothing earned below the base", 0.00, 1000.00, 62.00, 50000.00, 0.00},
      {"half cent rounds up", 0.25, 0.00, 0.00, 50000.00, 0.02},
      {"wage base 0 taxes no one", 500.00, 0.00, 0.00, 0.00, 0.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rate stays at 6.2 percent; only the amounts and the base change between cases.
    EXPECT_DOUBLE_EQ(c.tax, CappedTax(c.gross, c.ytd_gross, c.tax_so_far, 6.2, c.wage_base));
  }
}

// The state table of the general-method figures: 5 percent flat on gross,
// standard deduction 10 percent held to 1,000.00..2,000.00 before the tax,
// exemption allowance 1,000.00 before the tax, adjustments 2 and 4 off.
StateTaxTable GeneralStateTable() {
  // Married deduction, personal allowances and the tax deduction flags are left at their zeroed
  // defaults until a case sets them.
  StateTaxTable state{};
  state.StateCode = "XX";
  state.HasIncomeTax = "Y";
  state.HasWageLimit = "N";
  state.TaxBase = "G";
  state.TaxMethod = "P";
  state.FlatPercent = 5.0;
  state.StdDeductionKind = "P";
  state.StdDeductionSingle = 10.0;
  state.StdDeductionMin = 1000.00;
  state.StdDeductionMax = 2000.00;
  state.StdDeductionWhen = "B";
  state.ExemptionAllowance = 1000.00;
  state.ExemptionAllowanceWhen = "B";
  return state;
}

WithholdingInputs BiweeklySingle() {
  WithholdingInputs in;
  in.gross = 1000.00;
  in.exemptions = 2;
  in.pay_periods = 26;
  in.status = 'S';
  return in;
}

TEST(StateAmount, GeneralMethod) {
  struct Case {
    const char* what;
    void (*change)(StateTaxTable&, WithholdingInputs&);
    double amount;
  };
  // Base figure: 26,000.00 annual wages; 10 percent is 2,600.00, held to the greatest deduction of
  // 2,000.00. The 2 x 1,000.00 exemptions leave 22,000.00, whose 5 percent is 1,100.00, or 42.31 a
  // period. With the exemptions after the tax, 1,200.00 less 2,000.00 is negative, and
  // PeriodAmount floors it at 0.
  const Case cases[] = {
      {"deduction held to its greatest, exemptions before the tax",
       [](StateTaxTable&, WithholdingInputs&) {}, 42.31},
      {"exemption allowance after the tax: a credit beyond the tax",
       [](StateTaxTable& t, WithholdingInputs&) { t.ExemptionAllowanceWhen = "A"; }, 0.00},
      {"wage limit cuts the period's wages",
       [](StateTaxTable& t, WithholdingInputs& in) {
         // 6,500.00 + 1,000.00 passes the 7,000.00 limit by 500.00, so the period's wages are cut
         // to 500.00.
         t.HasWageLimit = "Y";
         t.WageLimit = 7000.00;
         in.ytd_gross = 6500.00;  // 500.00 x 26 = 13,000.00 - 1,300.00 - 2,000.00
       },
       18.65},
      {"wage limit already reached",
       [](StateTaxTable& t, WithholdingInputs& in) {
         t.HasWageLimit = "Y";
         t.WageLimit = 7000.00;
         in.ytd_gross = 7000.00;
       },
       0.00},
      {"no income tax", [](StateTaxTable& t, WithholdingInputs&) { t.HasIncomeTax = "N"; }, 0.00},
      {"lower-case flag matches nothing",
       [](StateTaxTable& t, WithholdingInputs&) { t.HasIncomeTax = "y"; }, 0.00},
      {"unknown base", [](StateTaxTable& t, WithholdingInputs&) { t.TaxBase = "X"; }, 0.00},
      {"unknown method", [](StateTaxTable& t, WithholdingInputs&) { t.TaxMethod = ""; }, 0.00},
      {"deduction held to its least",
       [](StateTaxTable& t, WithholdingInputs& in) {
         in.gross = 100.00;  // 2,600.00 - 1,000.00 - 2,000.00 < 0
         t.ExemptionAllowanceWhen = "";
       },
       3.08},  // (2,600.00 - 1,000.00) x 5% / 26 = 3.0769
      {"fixed married deduction and personal allowance as a credit",
       [](StateTaxTable& t, WithholdingInputs& in) {
         in.status = 'M';
         t.StdDeductionKind = "A";
         t.StdDeductionMarried = 4000.00;
         t.PersonalAllowanceMarried = 130.00;
         t.PersonalAllowanceWhen = "A";
       },
       33.46},  // (26,000 - 4,000 - 2,000) x 5% = 1,000 - 130 = 870 / 26 = 33.4615
      {"status with no block, flat percent: deductions 1 and 2 skipped",
       [](StateTaxTable& t, WithholdingInputs& in) {
         // For status X both LessStandardDeduction and LessPersonalAllowance return the value
         // unchanged, so only the 2,000.00 of exemptions comes off.
         in.status = 'X';
         t.PersonalAllowanceSingle = 500.00;
         t.PersonalAllowanceWhen = "B";
       },
       46.15},  // (26,000 - 2,000) x 5% / 26
      {"status with no block, brackets", [](StateTaxTable& t, WithholdingInputs& in) {
         // With brackets, status X finds no state block, and the case expects 0.
         in.status = 'X';
         t.TaxMethod = "T";
       },
       0.00},
      {"bracket method on the head-of-household block",
       [](StateTaxTable& t, WithholdingInputs& in) {
         in.status = 'H';
         t.TaxMethod = "T";
         SetBracket(t.HeadOfHouseholdTable, 1, 0.00, 0.00, 2.0);
       },
       18.46},  // status H: no standard deduction; (26,000 - 2,000) x 2% / 26 = 18.46
      {"no pay periods", [](StateTaxTable&, WithholdingInputs& in) { in.pay_periods = 0; },
       0.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StateTaxTable state = GeneralStateTable();
    WithholdingInputs in = BiweeklySingle();
    // The change runs on fresh copies, so no case's settings carry into the next.
    c.change(state, in);
    EXPECT_DOUBLE_EQ(c.amount, StateAmount(state, in));
  }
}

TEST(StateAmount, FederalTaxAsBaseAndTaxDeductions) {
  // Weekly, 600.00 gross, federal tax 76.40, FICA and Medicare 45.90.
  WithholdingInputs in;
  in.gross = 600.00;
  in.fed_tax = 76.40;
  in.fica_medicare = 45.90;
  in.pay_periods = 52;
  in.status = 'S';
  struct Case {
    const char* what;
    const char* base;
    double percent;
    const char* deduct_fica_medicare;
    const char* deduct_fed_tax;
    const char* half_fed_tax;
    double amount;
  };
  // Annual figures: wages 31,200.00, federal tax 3,972.80, FICA and Medicare 2,386.80. 12 percent
  // of 3,972.80 is 476.736, or 9.17. 31,200.00 - 3,972.80 = 27,227.20 at 20 percent gives 104.72.
  // Half the federal tax leaves 29,213.60 and 112.36, because HalfFedTax is read before
  // DeductFedTax. Taking FICA and Medicare off first leaves 24,840.40 and 95.54.
  const Case cases[] = {
      {"12 percent of the annual federal tax", "T", 12.0, "", "", "", 9.17},
      {"the federal tax off the wages", "G", 20.0, "N", "Y", "", 104.72},
      {"half the federal tax instead of all of it", "G", 20.0, "N", "Y", "H", 112.36},
      {"FICA and Medicare, then the federal tax", "G", 20.0, "Y", "Y", "", 95.54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StateTaxTable state{};
    state.HasIncomeTax = "Y";
    state.TaxBase = c.base;
    state.TaxMethod = "P";
    state.FlatPercent = c.percent;
    state.TaxDeductionWhen = "B";
    state.DeductFicaMedicare = c.deduct_fica_medicare;
    state.DeductFedTax = c.deduct_fed_tax;
    state.HalfFedTax = c.half_fed_tax;
    EXPECT_DOUBLE_EQ(c.amount, StateAmount(state, in));
  }
  // The worked figure: a weekly federal tax of 76.35 gives 9.16 (476.424 / 52).
  StateTaxTable state{};
  // A fresh table without tax deduction flags; `in` keeps its other inputs, and only fed_tax
  // changes below.
  state.HasIncomeTax = "Y";
  state.TaxBase = "T";
  state.TaxMethod = "P";
  state.FlatPercent = 12.0;
  in.fed_tax = 76.35;
  EXPECT_DOUBLE_EQ(9.16, StateAmount(state, in));
}

// California figures: monthly 3,000.00, one estimated-deduction allowance
// of 1,000.00, married block 0 / 0 / 1 percent and 10,000 / 100 / 2
// percent, married credits 0, 50, 100 and 50 for each exemption beyond 2.
TEST(StateAmount, CaliforniaMethod) {
  StateTaxTable state{};
  state.StateCode = "CA";
  state.HasIncomeTax = "N";  // the general method's switches do not apply
  state.TaxBase = "X";
  state.CaEstDeductionAllowance = 1000.00;
  state.CaStdDeductionLow = 2500.00;
  state.CaStdDeductionHigh = 5000.00;
  SetBracket(state.MarriedTable, 1, 0.00, 0.00, 1.0);
  SetBracket(state.MarriedTable, 2, 10000.00, 100.00, 2.0);
  SetBracket(state.HeadOfHouseholdTable, 1, 0.00, 0.00, 1.0);
  // Index 3 holds the amount for each exemption beyond 2, not the credit for 3 exemptions.
  state.CaCreditsMarried = {Real(0.00), Real(50.00), Real(100.00), Real(50.00)};
  // The single block stays empty, so for status S the case expects no bracket tax; the 20.00
  // credit then drives the amount below zero and it is floored at 0.
  state.CaCreditsSingle = {Real(10.00), Real(20.00), Real(30.00), Real(40.00)};
  struct Case {
    const char* what;
    char status;
    int exemptions;
    double amount;
  };
  // Annual wages 36,000.00 less one 1,000.00 allowance are 35,000.00. Married with 2 exemptions
  // takes the high 5,000.00 deduction, leaving 30,000.00. 100.00 plus 2 percent of 20,000.00 is
  // 500.00, less the 100.00 credit is 400.00, or 33.33 a month. With -1 exemptions the low
  // deduction applies and CaExemptionCredit returns 0, so 550.00 / 12 = 45.83.
  const Case cases[] = {
      {"married, 2 exemptions: high deduction, credit 100", 'M', 2, 33.33},
      {"married, 4 exemptions: credit 100 + 2 x 50", 'M', 4, 25.00},
      {"married, 1 exemption: low deduction, credit 50", 'M', 1, 41.67},  // 550 - 50
      {"married, negative exemptions: low deduction, no credit", 'M', -1, 45.83},
      {"head of household: high deduction, married credits", 'H', 0, 25.00},  // 300 / 12
      {"single: no single block, no tax left after the credit", 'S', 1, 0.00},
      {"unknown status", 'X', 2, 0.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithholdingInputs in;
    in.gross = 3000.00;
    in.extra_allowances = 1;
    in.pay_periods = 12;
    in.exemptions = c.exemptions;
    in.status = c.status;
    EXPECT_DOUBLE_EQ(c.amount, StateAmount(state, in));
  }
}

// Base figure: state tax 20.00 x 52 = 1,040.00; 25 percent is 260.00, or 5.00 a week. The base is
// the state tax, so cutting the wages at the limit leaves it unchanged. A flat percent ignores
// status, so status H still gives 5.00.
TEST(LocalAmount, GeneralMethodWithTheLocalTable) {
  // Weekly 600.00, federal 76.40, state 20.00, FICA and Medicare 45.90.
  struct Case {
    const char* what;
    void (*change)(LocalTaxTable&, WithholdingInputs&);
    double amount;
  };
  // The federal base gives 3,972.80 x 25 percent = 993.20, or 19.10; the married block at 10
  // percent gives 104.00 / 52 = 2.00.
  const Case cases[] = {
      {"surtax of 25 percent on the state tax", [](LocalTaxTable&, WithholdingInputs&) {}, 5.00},
      {"state tax 0 (exempt, entered by hand)",
       [](LocalTaxTable&, WithholdingInputs& in) { in.state_tax = 0.00; }, 0.00},
      {"25 percent of the federal tax",
       [](LocalTaxTable& t, WithholdingInputs&) { t.TaxBaseTax = "F"; }, 19.10},
      {"base tax of neither kind", [](LocalTaxTable& t, WithholdingInputs&) { t.TaxBaseTax = "X"; },
       0.00},
      {"FICA, Medicare and federal tax off the wages",
       [](LocalTaxTable& t, WithholdingInputs&) {
         t.TaxBase = "G";
         t.FlatPercent = 10.0;
         t.TaxDeductionWhen = "B";
         t.DeductFicaMedicare = "Y";
         t.DeductFedTax = "Y";
       },
       47.77},  // (600.00 - 45.90 - 76.40) x 10%
      {"status H with brackets: no block",
       [](LocalTaxTable& t, WithholdingInputs& in) {
         // Both blocks are filled so that the zero comes from status H having no local block, not
         // from empty blocks.
         in.status = 'H';
         t.TaxMethod = "T";
         SetBracket(t.SingleTable, 1, 0.00, 0.00, 25.0);
         SetBracket(t.MarriedTable, 1, 0.00, 0.00, 25.0);
       },
       0.00},
      {"status H with a flat percent", [](LocalTaxTable&, WithholdingInputs& in) { in.status = 'H'; },
       5.00},
      {"married block", [](LocalTaxTable& t, WithholdingInputs& in) {
         in.status = 'M';
         t.TaxMethod = "T";
         SetBracket(t.MarriedTable, 1, 0.00, 0.00, 10.0);
       },
       2.00},
      {"no income tax", [](LocalTaxTable& t, WithholdingInputs&) { t.HasIncomeTax = "N"; }, 0.00},
      {"wage limit reached", [](LocalTaxTable& t, WithholdingInputs& in) {
         t.HasWageLimit = "Y";
         t.WageLimit = 5000.00;
         in.ytd_gross = 5000.00;
       },
       0.00},
      {"wage limit crossed: only wages count, the base is the state tax",
       [](LocalTaxTable& t, WithholdingInputs& in) {
         t.HasWageLimit = "Y";
         t.WageLimit = 5000.00;
         // 4,900.00 + 600.00 passes 5,000.00, so the wages are cut to 100.00, which the state-tax
         // base never reads.
         in.ytd_gross = 4900.00;
       },
       5.00},
      {"exemption credit after the tax",
       [](LocalTaxTable& t, WithholdingInputs& in) {
         in.exemptions = 1;
         t.ExemptionAllowance = 52.00;
         t.ExemptionAllowanceWhen = "A";
       },
       4.00},  // (260.00 - 52.00) / 52
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed table: no wage limit, no deductions and no exemption allowance until a case's change
    // sets them.
    LocalTaxTable local{};
    local.HasIncomeTax = "Y";
    local.TaxBase = "T";
    local.TaxBaseTax = "S";
    local.TaxMethod = "P";
    local.FlatPercent = 25.0;
    WithholdingInputs in;
    in.gross = 600.00;
    in.fed_tax = 76.40;
    in.state_tax = 20.00;
    in.fica_medicare = 45.90;
    in.pay_periods = 52;
    in.status = 'S';
    c.change(local, in);
    EXPECT_DOUBLE_EQ(c.amount, LocalAmount(local, in));
  }
}

}  // namespace
}  // namespace payroll
