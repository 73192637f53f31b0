#include "reports/report_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "payroll_data/employee_details.h"
#include "reports/test_company.h"

namespace reports {
namespace {

using testing::SmallCompany;

std::size_t ColumnOf(const Table& table, const std::string& csv_name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].csv_name == csv_name) return i;
  }
  ADD_FAILURE() << "no column " << csv_name;
  return 0;
}

std::vector<std::string> Codes(const Table& table) {
  std::vector<std::string> codes;
  for (const auto& row : table.rows) codes.push_back(row[0].text);
  return codes;
}

std::vector<std::int64_t> Numbers(const Table& table, const std::string& csv_name) {
  std::vector<std::int64_t> numbers;
  const std::size_t column = ColumnOf(table, csv_name);
  for (const auto& row : table.rows) numbers.push_back(row[column].number);
  numbers.push_back(TotalsRow(table)[column].number);
  return numbers;
}

// Totals are the sums of the rows, column by column.
void ExpectTotalsAreSums(const Table& table) {
  const std::vector<Cell> totals = TotalsRow(table);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].kind == CellKind::kText || !table.columns[i].totalled) continue;
    std::int64_t sum = 0;
    for (const auto& row : table.rows) sum += row[i].number;
    EXPECT_EQ(sum, totals[i].number) << table.columns[i].csv_name;
  }
}

TEST(ReportBuilders, RegisterListsThosePaidInThePeriodWithoutUnemployed) {
  const Company company = SmallCompany();
  const Table by_code = BuildTable(ReportKind::kRegister, company, Order::kCode);
  // Cy has only last period's hours; Ed is "U".
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0003", "A0004"}), Codes(by_code));
  EXPECT_EQ((std::vector<std::int64_t>{100000, 52000, 0, 152000}), Numbers(by_code, "Gross"));
  EXPECT_EQ((std::vector<std::int64_t>{77850, 44246, 30000, 152096}), Numbers(by_code, "NetPay"));
  EXPECT_EQ((std::vector<std::int64_t>{0, 0, -30000, -30000}), Numbers(by_code, "Deduction6"));
  ExpectTotalsAreSums(by_code);
  const Table by_name = BuildTable(ReportKind::kRegister, company, Order::kName);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0004", "A0003"}), Codes(by_name));
  EXPECT_EQ("Adams, Bob", by_name.rows[0][1].text);
}

// The register marks the employees on W.UNC: "*" under the code in print,
// "Y" in the CSV column Uncalculated, and says below the totals what the
// mark means. The list's codes may carry the stored trailing blanks.
TEST(ReportBuilders, RegisterMarksPayKeptWithoutItsTaxes) {
  Company company = SmallCompany();
  company.employees[1].EmployeeNo = "B1";              // a short code, stored "B1   "
  company.uncalculated = {"A0003", "B1   ", "A0005"};  // Ed is "U": not on the register
  const Table table = BuildTable(ReportKind::kRegister, company, Order::kCode);

  const TextPages pages = LayOutText(table, PageHeading{"Small", company.working_date});
  auto mark_below = [&](const std::string& code) {
    for (std::size_t i = 0; i + 1 < pages.lines.size(); ++i) {
      if (pages.lines[i].rfind(code + " ", 0) == 0) return pages.lines[i + 1].substr(0, 1);
    }
    ADD_FAILURE() << "no line of " << code;
    return std::string();
  };
  const std::string csv = CsvFileBody(table);
  auto csv_row = [&](const std::string& code) {
    const std::size_t at = csv.find("\r\n" + code + ",");
    return at == std::string::npos ? std::string()
                                   : csv.substr(at + 2, csv.find("\r\n", at + 2) - at - 2);
  };
  struct Case {
    const char* code;
    bool marked;
  };
  for (const Case& c : {Case{"A0003", true}, Case{"B1", true}, Case{"A0004", false}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.marked ? "*" : " ", mark_below(c.code).empty() ? " " : mark_below(c.code));
    const std::string row = csv_row(c.code);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(c.marked ? ",Y" : ",N", row.substr(row.size() - 2));
  }
  EXPECT_NE(std::string::npos, csv.substr(0, csv.find('\r')).find(",Uncalculated"));
  EXPECT_NE(std::string::npos, csv.find("\r\nTOTAL,"));
  ASSERT_GE(table.notes.size(), 2u);
  EXPECT_EQ("* 2 employees' pay changed after the last calculation (or was never", table.notes[1]);

  // No mark and no word of it when the list is empty.
  company.uncalculated.clear();
  const Table clean = BuildTable(ReportKind::kRegister, company, Order::kCode);
  EXPECT_EQ(1u, clean.notes.size());
  EXPECT_EQ(std::string::npos, CsvFileBody(clean).find(",Y\r\n"));
}

TEST(ReportBuilders, SummariesListEveryoneWithFiguresInTheSpanUnemployedIncluded) {
  const Company company = SmallCompany();
  const Table quarter = BuildTable(ReportKind::kQuarter, company, Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0002", "A0003", "A0004"}), Codes(quarter));
  EXPECT_EQ((std::vector<std::int64_t>{200000, 300000, 500000, 0, 1000000}), Numbers(quarter, "Gross"));
  const Table year = BuildTable(ReportKind::kYear, company, Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0002", "A0003", "A0004", "A0005"}), Codes(year));
  EXPECT_EQ(2750000, Numbers(year, "Gross").back());
  ExpectTotalsAreSums(year);
}

TEST(ReportBuilders, FederalQuarterLeavesOutNonEmployeesAndCountsThosePaid) {
  const Company company = SmallCompany();
  const Table table = BuildTable(ReportKind::kFederalQuarter, company, Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0002", "A0003"}), Codes(table));
  EXPECT_EQ(1000000, Numbers(table, "Wages").back());
  EXPECT_EQ(94000, Numbers(table, "FederalTax").back());
  EXPECT_EQ(500000, Numbers(table, "SocialSecurityWages").back());
  EXPECT_EQ(31000, Numbers(table, "EmployerSocialSecurityTax").back());
  EXPECT_EQ(700000, Numbers(table, "MedicareWages").back());
  EXPECT_EQ(176300, Numbers(table, "TotalTaxes").back());
  EXPECT_EQ("Employees paid in the quarter: 3", table.notes.front());
  ExpectTotalsAreSums(table);
}

TEST(ReportBuilders, WageStatementsIncludeThoseWhoLeftAnd1099ListsNonEmployees) {
  const Company company = SmallCompany();
  const Table w2 = BuildTable(ReportKind::kWageStatements, company, Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0002", "A0003", "A0005"}), Codes(w2));
  EXPECT_EQ((std::vector<std::int64_t>{400000, 0, 1000000, 250000, 1650000}),
            Numbers(w2, "Box3SocialSecurityWages"));
  const Table nec = BuildTable(ReportKind::kNonEmployee, company, Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0004"}), Codes(nec));
  EXPECT_EQ((std::vector<std::int64_t>{120000, 120000}), Numbers(nec, "NonEmployeePay"));
  std::vector<std::string> csv_names;
  for (const Column& c : nec.columns) {
    if (c.shown != Shown::kTextOnly) csv_names.push_back(c.csv_name);
  }
  EXPECT_EQ((std::vector<std::string>{"EmployeeNo", "LastName", "FirstName", "NonEmployeePay",
                                      "FederalTaxWithheld"}),
            csv_names);
}

TEST(ReportBuilders, WageStatementsShowAllocatedTipsInBox8) {
  Company company = SmallCompany();
  payroll::SetAllocatedTips(company.employees[0], 350.25);  // Ann
  // Someone with nothing but allocated tips still needs the W-2.
  payroll::EmployeeRecord tips_only = payroll::NewEmployee("A0009", "Tip", "Only", 'H');
  payroll::SetAllocatedTips(tips_only, 80.00);
  company.employees.push_back(tips_only);
  const Table w2 = BuildTable(ReportKind::kWageStatements, company, Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0002", "A0003", "A0005", "A0009"}), Codes(w2));
  EXPECT_EQ((std::vector<std::int64_t>{0, 0, 35025, 0, 8000, 43025}),
            Numbers(w2, "Box8AllocatedTips"));
  // Box 8 is not wages: box 1 and the capped boxes are as before.
  EXPECT_EQ(1200000, Numbers(w2, "Box1Wages")[2]);
  EXPECT_EQ(0, Numbers(w2, "Box7SocialSecurityTips")[2]);
  ExpectTotalsAreSums(w2);
}

// Di (A0004) and three more non-employees: 500.00 paid, 100.00 paid with
// 24.00 backup withholding, and a year that came to -150.00.
Company NonEmployees(const std::string& working_date) {
  Company company = SmallCompany();
  company.working_date = working_date;
  auto add = [&](const char* code, const char* last, double pay, double withheld) {
    payroll::EmployeeRecord e = payroll::NewEmployee(code, "Nat", last, 'N');
    e.DeductionsYTD[5] = -pay;
    e.DeductionsQTD[5] = -pay;
    testing::SetTotals(e.FedTax, 0, 0, withheld, withheld);
    company.employees.push_back(e);
  };
  add("A0006", "Small", 500.00, 0);
  add("A0007", "Withheld", 100.00, 24.00);
  add("A0008", "Reversed", -150.00, 0);
  return company;
}

TEST(ReportBuilders, FederalQuarterHoldsTheBackupWithholdingOfNonEmployees) {
  const Table table =
      BuildTable(ReportKind::kFederalQuarter, NonEmployees("06/14/19"), Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0002", "A0003", "A0007"}), Codes(table));
  EXPECT_EQ((std::vector<std::int64_t>{200000, 300000, 500000, 0, 1000000}),
            Numbers(table, "Wages"));
  EXPECT_EQ((std::vector<std::int64_t>{20000, 24000, 50000, 2400, 96400}),
            Numbers(table, "FederalTax"));
  EXPECT_EQ(0, Numbers(table, "SocialSecurityTax")[3]);
  EXPECT_EQ(176300 + 2400, Numbers(table, "TotalTaxes").back());
  EXPECT_EQ("Employees paid in the quarter: 3", table.notes.front());
  ExpectTotalsAreSums(table);
}

TEST(ReportBuilders, NonEmployeePaymentsFromTheThresholdWithNegativeYearsAsErrors) {
  struct Case {
    const char* working_date;
    std::optional<std::int64_t> minimum;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"12/31/25", std::nullopt, {"A0004", "A0007"}},  // 600.00: Di's 1,200.00 and the withheld
      {"01/09/26", std::nullopt, {"A0007"}},           // 2,000.00 from 2026
      {"01/09/26", 50000, {"A0004", "A0006", "A0007"}},
      {"01/09/26", 0, {"A0004", "A0006", "A0007"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.working_date) + " " + std::to_string(c.minimum.value_or(-1)));
    Company company = NonEmployees(c.working_date);
    company.non_employee_minimum = c.minimum;
    const Table table = BuildTable(ReportKind::kNonEmployee, company, Order::kCode);
    EXPECT_EQ(c.listed, Codes(table));
    ExpectTotalsAreSums(table);
    // The negative year is never in the list or its total, always among the errors.
    const auto error =
        std::find(table.notes.begin(), table.notes.end(),
                  "ERRORS TO CORRECT: negative non-employee pay for the year (not listed above)");
    ASSERT_NE(table.notes.end(), error);
    ASSERT_NE(table.notes.end(), error + 1);
    EXPECT_EQ("A0008  Reversed, Nat  -150.00  withheld 0.00", *(error + 1));
  }
  const Table table = BuildTable(ReportKind::kNonEmployee, NonEmployees("06/14/19"), Order::kCode);
  EXPECT_EQ((std::vector<std::int64_t>{0, 2400, 2400}), Numbers(table, "FederalTaxWithheld"));
  EXPECT_EQ("Year to date as of 06/14/19, payees of 600.00 and more", table.subtitle);
  EXPECT_EQ("Not listed: 1 payee under 600.00 without federal tax withheld", table.notes[1]);
}

TEST(ReportBuilders, CostReportSumsByGroupWithAnUnassignedRow) {
  const Company company = SmallCompany();
  const Table table = BuildTable(ReportKind::kCost, company, Order::kCode);
  ASSERT_EQ(11u, table.rows.size());  // ten groups and the employees without one
  EXPECT_EQ("Administration", table.rows[0][1].text);
  EXPECT_EQ((std::vector<std::int64_t>{100000, 52000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 152000}),
            Numbers(table, "PeriodGross"));
  EXPECT_EQ(107650, table.rows[0][ColumnOf(table, "PeriodTotalCost")].number);
  EXPECT_EQ(1300000 + 24800 + 5800, table.rows[0][ColumnOf(table, "YearTotalCost")].number);
  EXPECT_EQ(120000, table.rows[9][ColumnOf(table, "YearNonEmployeePay")].number);
  EXPECT_EQ("No cost group", table.rows[10][1].text);
  EXPECT_EQ(250000 + 15500 + 3625, table.rows[10][ColumnOf(table, "YearTotalCost")].number);
  ExpectTotalsAreSums(table);
}

TEST(ReportBuilders, EmployeeListShowsActiveEmployeesOnly) {
  Company company = SmallCompany();
  payroll::SetAddress(company.employees[1], {"1 Main St", "Oakland", "CA", "94607"});
  const Table table = BuildTable(ReportKind::kEmployees, company, Order::kCode);
  EXPECT_EQ((std::vector<std::string>{"A0001", "A0002", "A0003", "A0004"}), Codes(table));
  EXPECT_EQ("1 Main St", table.rows[0][ColumnOf(table, "Street")].text);
  EXPECT_EQ(10000000, table.rows[0][ColumnOf(table, "PayRate")].number);
  // Only the standing deductions are totalled; rates and counts are not.
  const std::vector<Cell> totals = TotalsRow(table);
  EXPECT_EQ(0, totals[ColumnOf(table, "PayRate")].number);
  EXPECT_EQ(-30000 + 2500, totals[ColumnOf(table, "StandingDeduction1")].number +
                               totals[ColumnOf(table, "StandingDeduction6")].number);
}

TEST(ReportBuilders, ReportNamesOfTheBatchForm) {
  for (const char* name : {"register", "stubs", "month", "quarter", "year", "federal-quarter",
                           "state-quarter", "w2", "1099", "cost", "employees"}) {
    SCOPED_TRACE(name);
    const std::optional<ReportKind> kind = ReportByName(name);
    ASSERT_TRUE(kind.has_value());
    EXPECT_STREQ(name, InfoOf(*kind).name);
  }
  EXPECT_FALSE(ReportByName("Register").has_value());
}

}  // namespace
}  // namespace reports
