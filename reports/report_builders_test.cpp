#include "reports/report_builders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "payroll_data/w4_files.h"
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
  EXPECT_EQ((std::vector<std::string>{"EmployeeNo", "LastName", "FirstName", "NonEmployeePay"}), csv_names);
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

TEST(ReportBuilders, ReturnsReadTheWagesAsTaxed) {
  Company company = SmallCompany();
  for (const payroll::EmployeeRecord& record : company.employees) {
    payroll::EmployeeCompanion derived = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
    payroll::DeriveCompanionTotals(record, company.federal, derived);
    company.companions.push_back(derived);
  }
  // Cy (A0002, FICA-exempt today) was taxed on 2,000.00 in the quarter
  // before he became exempt, with 600.00 of his 9,000.00 year in a 401(k)
  // (deduction 1).
  std::size_t cy = 0;
  while (company.employees[cy].EmployeeNo.str() != "A0002") ++cy;
  company.employees[cy].DeductionsYTD[0] = 600.0;
  company.deduction_kinds.DeductionKind[0] = "K";
  payroll::EmployeeCompanion& taxed = company.companions[cy];
  taxed.FederalWages.YTD = 8400.0;
  taxed.SocialSecurityWages.QTD = taxed.SocialSecurityWages.YTD = 2000.0;
  taxed.MedicareWages.QTD = taxed.MedicareWages.YTD = 2000.0;

  const Table w2 = BuildTable(ReportKind::kWageStatements, company, Order::kCode);
  const std::vector<std::string> w2_codes = Codes(w2);
  const auto row = static_cast<std::size_t>(std::find(w2_codes.begin(), w2_codes.end(), "A0002") -
                                            w2_codes.begin());
  ASSERT_LT(row, w2_codes.size());
  EXPECT_EQ(840000, Numbers(w2, "Box1Wages")[row]);
  EXPECT_EQ(200000, Numbers(w2, "Box3SocialSecurityWages")[row]);
  EXPECT_EQ(200000, Numbers(w2, "Box5MedicareWages")[row]);
  EXPECT_EQ(60000, Numbers(w2, "Box12D")[row]);
  ExpectTotalsAreSums(w2);

  const Table quarter = BuildTable(ReportKind::kFederalQuarter, company, Order::kCode);
  const std::vector<std::string> codes = Codes(quarter);
  const auto at =
      static_cast<std::size_t>(std::find(codes.begin(), codes.end(), "A0002") - codes.begin());
  ASSERT_LT(at, codes.size());
  EXPECT_EQ(200000, Numbers(quarter, "SocialSecurityWages")[at]);
  EXPECT_EQ(200000, Numbers(quarter, "MedicareWages")[at]);
  EXPECT_EQ(0, Numbers(quarter, "AdditionalMedicareWages")[at]);
  ExpectTotalsAreSums(quarter);
}

}  // namespace
}  // namespace reports
