#include "reports/stubs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "payroll_data/employee_details.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "reports/output.h"
#include "reports/test_company.h"

namespace reports {
namespace {

// The stub whose lines mention the employee code.
Stub StubOf(const std::vector<Stub>& stubs, const std::string& code) {
  for (const Stub& stub : stubs) {
    for (const std::string& line : stub) {
      if (line.find("Employee " + code) != std::string::npos) return stub;
    }
  }
  ADD_FAILURE() << "no stub for " << code;
  return {};
}

std::string LineWith(const Stub& stub, const std::string& text) {
  for (const std::string& line : stub) {
    if (line.find(text) != std::string::npos) return line;
  }
  return "";
}

// The blank-separated words of a line.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// True when the figures stand one after the other on the line, each a whole
// word.
bool HasFigures(const std::string& line, const std::vector<std::string>& figures) {
  const std::vector<std::string> words = Words(line);
  return std::search(words.begin(), words.end(), figures.begin(), figures.end()) != words.end();
}

TEST(Stubs, OnlyThosePaidInThePeriodGetOne) {
  const Company company = testing::SmallCompany();
  const std::vector<Stub> stubs = BuildStubs(company, Order::kName);
  ASSERT_EQ(3u, stubs.size());  // Bob, Di, Ann: Cy was not paid, Ed is "U"
  EXPECT_NE("", LineWith(stubs[0], "Adams, Bob"));
  EXPECT_NE("", LineWith(stubs[1], "Moss, Di"));
  EXPECT_NE("", LineWith(stubs[2], "Zeta, Ann"));
  for (const Stub& stub : stubs) {
    for (const std::string& line : stub) EXPECT_LE(line.size(), static_cast<std::size_t>(kStubWidth));
  }
}

TEST(Stubs, YearToDateAddsThePeriodUntilTheAddMarkerSaysPosted) {
  Company company = testing::SmallCompany();
  company.employees[0].PayRate = 12.50;  // Ann's 40 hours make her 500.00
  Stub ann = StubOf(BuildStubs(company, Order::kCode), "A0003");
  EXPECT_TRUE(HasFigures(LineWith(ann, "Regular"),
                         {"40.000", "12.5000", "500.00", "880.000", "12,000.00"}));
  EXPECT_TRUE(HasFigures(LineWith(ann, "Gross pay"), {"520.00", "12,520.00"}));
  EXPECT_TRUE(HasFigures(LineWith(ann, "NET PAY"), {"442.46", "10,242.46"}));
  EXPECT_EQ("Pay date 06/14/19", LineWith(ann, "Pay date"));
  EXPECT_EQ(0u, LineWith(ann, "Period ").find("Period 06/08/19 to 06/14/19 (Weekly)"));
  company.period_posted = true;
  ann = StubOf(BuildStubs(company, Order::kCode), "A0003");
  EXPECT_TRUE(HasFigures(LineWith(ann, "Regular"), {"500.00", "840.000", "11,500.00"}));
  EXPECT_TRUE(HasFigures(LineWith(ann, "NET PAY"), {"442.46", "9,800.00"}));
}

// The current-period column of the earnings, from the heading to the gross.
std::vector<std::string> EarningLines(const Stub& stub) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string& line : stub) {
    if (line.rfind("Earnings", 0) == 0) {
      in = true;
    } else if (in) {
      lines.push_back(line);
      if (line.rfind("Gross pay", 0) == 0) break;
    }
  }
  return lines;
}

// Cents of a printed amount ("1,234.56").
std::int64_t CentsOf(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  const std::size_t point = text.find('.');
  const bool negative = !text.empty() && text[0] == '-';
  const std::int64_t whole = std::stoll(text.substr(0, point));
  const std::int64_t cents = std::stoll(text.substr(point + 1));
  return whole * 100 + (negative ? -cents : cents);
}

// The amount in the current column (columns 52 to 63 of the 80 of the
// earnings lines).
std::int64_t CurrentOf(const std::string& line) {
  std::istringstream in(line.substr(40, 24));
  std::string word;
  in >> word;
  return CentsOf(word);
}

TEST(Stubs, HourlyEarningsAreHoursTimesRateLinesThatAddUpToTheGross) {
  Company company = testing::SmallCompany();
  payroll::EmployeeRecord& ann = company.employees[0];
  payroll::SetAddress(ann, {"12 Elm St", "Alameda", "CA", "94501"});
  ann.PayRate = 15.00;
  ann.OvertimeRateOne = 22.50;
  ann.RateTwo = 7.333;  // 3 hours: 21.999, rounded as the calculation does
  testing::SetTotals(ann.RegularHours, 40.0, 40.0, 360.0, 840.0);
  testing::SetTotals(ann.OvertimeOneHours, 5.0, 5.0, 5.0, 10.0);
  testing::SetTotals(ann.OvertimeTwoHours, 3.0, 3.0, 3.0, 3.0);
  testing::SetTotals(ann.VacationHours, 8.0, 8.0, 8.0, 16.0);
  testing::SetTotals(ann.VacationPay, 0, 0, 0, 120.00);
  testing::SetTotals(ann.BonusPay, 50.00, 50.00, 50.00, 50.00);
  payroll::ComputeGross(ann);
  const double computed_regular = ann.RegularPay.Current;

  struct Case {
    const char* name;
    double regular_pay;         // what the record holds
    const char* other_regular;  // the line that makes up the difference, or ""
  };
  const Case cases[] = {
      {"as calculated", computed_regular, ""},
      // Pay typed in by hand (kept without a calculation): the difference
      // is a line of its own, so the lines still add up.
      {"typed in", computed_regular + 10.01, "10.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ann.RegularPay.Current = c.regular_pay;
    const Stub stub = StubOf(BuildStubs(company, Order::kCode), "A0003");
    struct Line {
      const char* label;
      std::vector<std::string> figures;  // hours, rate, current, YTD hours, YTD
    };
    const Line lines[] = {
        {"Regular", {"40.000", "15.0000", "600.00", "880.000"}},
        {"Overtime one", {"5.000", "22.5000", "112.50", "15.000"}},
        {"Overtime two", {"3.000", "7.3330", "22.00", "6.000"}},
        {"Vacation", {"8.000", "15.0000", "120.00", "24.000", "240.00"}},
        {"Bonus", {"50.00", "100.00"}},
        {"Reported tips", {"20.00", "320.00"}},
    };
    for (const Line& line : lines) {
      EXPECT_TRUE(HasFigures(LineWith(stub, line.label), line.figures))
          << LineWith(stub, line.label);
    }
    EXPECT_EQ(std::string(c.other_regular).empty(), LineWith(stub, "Other regular").empty());
    if (*c.other_regular != '\0') {
      EXPECT_TRUE(HasFigures(LineWith(stub, "Other regular"), {c.other_regular}));
    }
    // Every line above the gross adds up to it, to the cent.
    const std::vector<std::string> earnings = EarningLines(stub);
    ASSERT_FALSE(earnings.empty());
    std::int64_t sum = 0;
    for (std::size_t i = 0; i + 1 < earnings.size(); ++i) sum += CurrentOf(earnings[i]);
    EXPECT_EQ(sum, CurrentOf(earnings.back())) << earnings.back();
    EXPECT_EQ(std::llround(payroll::TaxableGross(ann) * 100), sum);
    // The employee's address beside the employer's.
    EXPECT_NE("", LineWith(stub, "12 Elm St"));
    EXPECT_EQ(0u, LineWith(stub, "Alameda, CA 94501").find("Period "));
  }
}

TEST(Stubs, SalariedStubShowsTheSalaryWithoutHoursAndTheFullDeductionLabels) {
  Company company = testing::SmallCompany();
  company.employer.DeductionLabels[0] = "Health Plan Premium (Pre)";  // 25 characters
  const Stub bob = StubOf(BuildStubs(company, Order::kCode), "A0001");
  const std::vector<std::string> salary = Words(LineWith(bob, "Salary"));
  EXPECT_EQ((std::vector<std::string>{"Salary", "1,000.00", "5,000.00"}), salary);
  EXPECT_EQ("", LineWith(bob, "Overtime"));  // no hours are worked out for a salary
  EXPECT_TRUE(HasFigures(LineWith(bob, "Gross pay"), {"1,000.00", "5,000.00"}));
  const std::string medical = LineWith(bob, "Health Plan Premium (Pre)");
  EXPECT_TRUE(HasFigures(
      medical, {"100.00", "500.00", "Health", "Plan", "Premium", "(Pre)", "25.00", "125.00"}))
      << medical;  // Federal beside it
  EXPECT_TRUE(HasFigures(LineWith(bob, "NET PAY"), {"778.50", "3,892.50"}));
  for (const std::string& line : bob) EXPECT_LE(line.size(), static_cast<std::size_t>(kStubWidth));
}

// The CSV form holds the stubs' own figures, one row per stub.
TEST(Stubs, CsvHoldsTheStubsFiguresOneRowPerStub) {
  Company company = testing::SmallCompany();
  payroll::EmployeeRecord& ann = company.employees[0];
  payroll::SetAddress(ann, {"12 Elm St", "Alameda", "CA", "94501"});
  ann.PayRate = 10.00;  // 40 hours make 400.00 of Ann's 500.00
  const Table table = StubsTable(company, Order::kCode);
  ASSERT_EQ(3u, table.rows.size());  // Bob, Ann, Di
  auto cell = [&](std::size_t row, const std::string& name) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (table.columns[i].csv_name == name) return table.rows[row][i];
    }
    ADD_FAILURE() << "no column " << name;
    return Cell{};
  };
  struct Case {
    std::size_t row;
    const char* column;
    std::string text;
    std::int64_t number;
  };
  const Case cases[] = {
      {1, "EmployeeNo", "A0003", 0},     {1, "Street", "12 Elm St", 0},
      {1, "PayDate", "06/14/19", 0},     {1, "PeriodStart", "06/08/19", 0},
      {1, "RegularHours", "", 40000},    {1, "RegularRate", "", 100000},
      {1, "RegularPay", "", 40000},      {1, "OtherRegularPay", "", 10000},
      {1, "Gross", "", 52000},           {1, "GrossYTD", "", 1252000},
      {1, "RegularPayYTD", "", 1200000}, {1, "NetPayYTD", "", 1024246},
      {0, "PayPeriod", "Weekly", 0},     {0, "RegularPay", "", 100000},
      {0, "Deduction5", "", -1000},      {2, "NonEmployeePay", "", 30000},
      {2, "Deduction6", "", 0},          {2, "NetPay", "", 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(c.text, cell(c.row, c.column).text);
    EXPECT_EQ(c.number, cell(c.row, c.column).number);
  }
  const std::string csv = CsvFileBody(table);
  EXPECT_EQ(0u,
            csv.find("EmployeeNo,LastName,FirstName,Street,City,State,Zip,PayDate,PeriodStart,"));
  EXPECT_NE(std::string::npos, csv.find("\r\nTOTAL,"));
}

// The period is the span of the employee's pay frequency that ends on the
// pay date.
TEST(Stubs, ThePeriodIsTheFrequencysSpanEndingOnThePayDate) {
  struct Case {
    int periods;
    const char* pay_date;
    const char* period;
  };
  const Case cases[] = {
      {52, "01/03/20", "Period 12/28/19 to 01/03/20 (Weekly)"},
      {26, "06/14/19", "Period 06/01/19 to 06/14/19 (Biweekly)"},
      {24, "06/15/19", "Period 06/01/19 to 06/15/19 (Semimonthly)"},
      {24, "06/30/19", "Period 06/16/19 to 06/30/19 (Semimonthly)"},
      {12, "06/14/19", "Period 05/15/19 to 06/14/19 (Monthly)"},
      {12, "02/29/20", "Period 02/01/20 to 02/29/20 (Monthly)"},
      {12, "03/30/20", "Period 03/01/20 to 03/30/20 (Monthly)"},
      {4, "06/30/19", "Period 04/01/19 to 06/30/19 (Quarterly)"},
      {2, "12/31/99", "Period 07/01/99 to 12/31/99 (Semiannual)"},
      {7, "06/14/19", "Period ending 06/14/19 (7 periods a year)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pay_date);
    Company company = testing::SmallCompany();
    company.working_date = c.pay_date;
    company.employees[1].PayPeriods = static_cast<std::int16_t>(c.periods);
    const Stub bob = StubOf(BuildStubs(company, Order::kCode), "A0001");
    EXPECT_EQ(c.period, TrimRight(LineWith(bob, "Period ").substr(0, 44)));
  }
}

TEST(Stubs, FiguresOfAMillionAndMoreStayWholeWithABlankBetweenColumns) {
  Company company = testing::SmallCompany();
  company.period_posted = true;  // year to date is YTD as stored
  payroll::EmployeeRecord& ann = company.employees[0];
  ann.PayRate = 99999.99;
  ann.RegularHours.Current = 9.999;
  ann.RegularHours.YTD = 999999.999;
  testing::SetTotals(ann.RegularPay, 999899.90, 0, 0, 12345678.90);
  testing::SetTotals(ann.CommissionPay, 5000099.99, 0, 0, 999999999.99);
  testing::SetTotals(ann.FedTax, 50000.00, 0, 0, 1300000.00);
  testing::SetTotals(ann.BonusPay, -99999.99, 0, 0, -99999999.99);
  testing::SetTotals(ann.NetPay, 0, 0, 0, 999999999.99);
  ann.OvertimeRateOne = 22.6875;  // a rate keeps its four decimals
  ann.DeductionsCurrent[0] = -999999.99;
  ann.DeductionsYTD[0] = -99999999.99;
  const Stub stub = StubOf(BuildStubs(company, Order::kCode), "A0003");
  struct Case {
    const char* label;
    std::vector<std::string> figures;  // in the order they stand on the line
  };
  const Case cases[] = {
      {"Federal", {"50,000.00", "1,300,000.00"}},
      {"Regular", {"9.999", "99999.9900", "999,899.90", "999999.999", "12,345,678.90"}},
      {"Commission", {"5,000,099.99", "999,999,999.99"}},
      {"Bonus", {"-99,999.99", "-99,999,999.99"}},
      {"Overtime one", {"0.000", "22.6875", "0.00"}},
      {"Medical", {"-999,999.99", "-99,999,999.99"}},
      {"NET PAY", {"999,999,999.99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(HasFigures(LineWith(stub, c.label), c.figures)) << LineWith(stub, c.label);
  }
  for (const std::string& line : stub) EXPECT_LE(line.size(), static_cast<std::size_t>(kStubWidth));
}

TEST(Stubs, NonEmployeePayShowsTheCreditWithoutTaxes) {
  const Company company = testing::SmallCompany();
  const Stub di = StubOf(BuildStubs(company, Order::kCode), "A0004");
  EXPECT_TRUE(HasFigures(LineWith(di, "Non-employee pay"), {"300.00", "1,500.00"}));
  EXPECT_EQ("", LineWith(di, "Federal"));
  EXPECT_EQ("", LineWith(di, "FICA"));
  EXPECT_NE(std::string::npos, LineWith(di, "NET PAY").find("300.00"));
}

TEST(Stubs, NonEmployeeStubShowsEveryFigureThatIsNotZero) {
  Company company = testing::SmallCompany();
  payroll::EmployeeRecord& di = company.employees[3];
  di.PayRate = 20.00;
  testing::SetTotals(di.RegularHours, 40.0, 40.0, 40.0, 40.0);
  testing::SetTotals(di.RegularPay, 800.00, 0, 0, 0);
  testing::SetTotals(di.FedTax, 192.00, 0, 0, 0);  // backup withholding, 24 %
  const Stub stub = StubOf(BuildStubs(company, Order::kCode), "A0004");
  struct Case {
    const char* label;
    std::vector<std::string> figures;
  };
  const Case shown[] = {
      {"Regular pay", {"40.000", "800.00", "80.000", "800.00"}},
      {"Gross pay", {"800.00", "800.00"}},
      {"Federal", {"192.00", "192.00"}},
      {"Non-employee pay", {"300.00", "1,500.00"}},
      {"NET PAY", {"908.00"}},
  };
  for (const Case& c : shown) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(HasFigures(LineWith(stub, c.label), c.figures)) << LineWith(stub, c.label);
  }
  // Zero in both columns: left out, and so is the credit as a deduction.
  for (const char* hidden :
       {"FICA", "Medicare", "Bonus", "Overtime one", "Medical", "Deductions"}) {
    EXPECT_EQ("", LineWith(stub, hidden)) << hidden;
  }
}

TEST(Stubs, TextPagesHoldThreeStubsWithCutLinesBetween) {
  Company company = testing::SmallCompany();
  company.employees.push_back(company.employees[1]);
  company.employees.back().EmployeeNo = "A0009";
  const std::vector<Stub> stubs = BuildStubs(company, Order::kCode);
  ASSERT_EQ(4u, stubs.size());
  const TextPages pages = LayOutStubs(stubs, HeadingOf(company));
  ASSERT_EQ(2u, pages.page_starts.size());
  const long cuts = std::count_if(pages.lines.begin(), pages.lines.end(), [](const std::string& line) {
    return line.find(" cut") != std::string::npos;
  });
  EXPECT_EQ(2, cuts);  // between the three stubs of page 1; none on page 2
  EXPECT_EQ(stubs[3].front(), pages.lines[pages.page_starts[1]]);
}

}  // namespace
}  // namespace reports
