#include "reports/stubs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "payroll_data/w4_files.h"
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
  Stub ann = StubOf(BuildStubs(company, Order::kCode), "A0003");
  EXPECT_TRUE(HasFigures(LineWith(ann, "Regular pay"), {"500.00", "12,000.00"}));
  EXPECT_TRUE(HasFigures(LineWith(ann, "Gross pay"), {"520.00", "12,520.00"}));
  EXPECT_TRUE(HasFigures(LineWith(ann, "NET PAY"), {"442.46", "10,242.46"}));
  EXPECT_EQ("Weekly pay period ending 06/14/19", ann[3]);
  company.period_posted = true;
  ann = StubOf(BuildStubs(company, Order::kCode), "A0003");
  EXPECT_TRUE(HasFigures(LineWith(ann, "Regular pay"), {"500.00", "11,500.00"}));
  EXPECT_TRUE(HasFigures(LineWith(ann, "NET PAY"), {"442.46", "9,800.00"}));
}

TEST(Stubs, FiguresOfAMillionAndMoreStayWholeWithABlankBetweenColumns) {
  Company company = testing::SmallCompany();
  company.period_posted = true;  // year to date is YTD as stored
  payroll::EmployeeRecord& ann = company.employees[0];
  testing::SetTotals(ann.RegularPay, 999999.99, 0, 0, 12345678.90);
  testing::SetTotals(ann.FedTax, 50000.00, 0, 0, 1300000.00);
  testing::SetTotals(ann.BonusPay, -99999.99, 0, 0, -99999999.99);
  testing::SetTotals(ann.NetPay, 0, 0, 0, 999999999.99);
  ann.PayRate = 99999.99;
  ann.OvertimeRateOne = 22.6875;  // a rate keeps its four decimals
  ann.RegularHours.Current = 999999.999;
  ann.DeductionsCurrent[0] = -999999.99;
  ann.DeductionsYTD[0] = -99999999.99;
  const Stub stub = StubOf(BuildStubs(company, Order::kCode), "A0003");
  struct Case {
    const char* label;
    std::vector<std::string> figures;  // in the order they stand on the line
  };
  const Case cases[] = {
      {"Federal", {"50,000.00", "1,300,000.00"}},
      {"Regular pay", {"999,999.99", "12,345,678.90"}},
      {"Bonus", {"-99,999.99", "-99,999,999.99"}},
      {"Regular", {"999999.999", "99999.9900"}},
      {"Overtime one", {"0.000", "22.6875"}},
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

TEST(Stubs, TheTaxableWageIsShownWhenPreTaxDeductionsMakeItSmaller) {
  Company company = testing::SmallCompany();
  for (const payroll::EmployeeRecord& record : company.employees) {
    payroll::EmployeeCompanion derived = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
    payroll::DeriveCompanionTotals(record, company.federal, derived);
    company.companions.push_back(derived);
  }
  // As derived the taxable wage is the gross: no line.
  for (const Stub& stub : BuildStubs(company, Order::kCode))
    EXPECT_EQ("", LineWith(stub, "Taxable wages"));
  // Bob's (A0001) 1,000.00 less a 401(k) of 25.00.
  std::size_t bob = 0;
  while (company.employees[bob].EmployeeNo.str() != "A0001") ++bob;
  company.companions[bob].FederalWages.Current = 975.0;
  company.companions[bob].FederalWages.YTD -= 100.0;
  const Stub stub = StubOf(BuildStubs(company, Order::kCode), "A0001");
  const std::string gross = Words(LineWith(stub, "Gross pay")).back();
  const std::string line = LineWith(stub, "Taxable wages");
  ASSERT_NE("", line);
  EXPECT_TRUE(HasFigures(line, {"975.00"})) << line;
  EXPECT_NE(gross, Words(line).back()) << line;
}

}  // namespace
}  // namespace reports
