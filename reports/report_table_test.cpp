#include "reports/report_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "reports/output.h"
#include "reports/report_builders.h"
#include "reports/test_company.h"

namespace reports {
namespace {

// Fields of RFC 4180 text, row by row.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (quoted) {
      if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        field += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += ch;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(ReportTable, MoneyAndHoursAsPrinted) {
  struct Case { std::int64_t cents; const char* printed; const char* csv; };
  const Case cases[] = {{0, "0.00", "0.00"},          {5, "0.05", "0.05"},
                        {-1000, "-10.00", "-10.00"},  {123456, "1,234.56", "1234.56"},
                        {-100000000, "-1,000,000.00", "-1000000.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cents);
    EXPECT_EQ(c.printed, FormatMoney(c.cents, true));
    EXPECT_EQ(c.csv, FormatMoney(c.cents, false));
  }
  EXPECT_EQ("40.125", FormatHours(40125));
  EXPECT_EQ("-0.005", FormatHours(-5));
}

TEST(ReportTable, RegisterPageLayout) {
  const Company company = testing::SmallCompany();
  const TextPages pages = LayOutText(BuildTable(ReportKind::kRegister, company, Order::kCode),
                                     HeadingOf(company));
  ASSERT_EQ(1u, pages.page_starts.size());
  const std::vector<std::string> expected = {
      "Small, \"Quoted\" Co.                                                                                               Page 1",
      "Payroll Register                                                                                   Working date 06/14/19",
      "Pay period ending 06/14/19",
      "",
      "Code   Name        Type    Regular         Vacation          Bonus  Commission   Rep. tips          Coll. tips     Gross",
      "                         Reg hours        OT1 hours      OT2 hours   Vac hours  Last paid",
      "                           Federal             FICA       Medicare       State       Local                 SDI",
      "                           Medical  Retirement Fund  Savings Bonds  Union Dues  (Expenses)  (Non Employee Pay)   Net pay",
      std::string(120, '-'),
      "A0001  Adams, Bob  S      1,000.00             0.00           0.00        0.00        0.00                0.00  1,000.00",
      "                             0.000            0.000          0.000       0.000  06/14/19",
      "                            100.00            62.00          14.50       20.00        0.00               10.00",
      "                             25.00             0.00           0.00        0.00      -10.00                0.00    778.50",
      "",
  };
  ASSERT_GE(pages.lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], pages.lines[i]) << "line " << i;
  EXPECT_EQ(120, pages.width);
  const std::vector<std::string> tail(pages.lines.end() - 7, pages.lines.end());
  EXPECT_EQ(std::string(120, '='), tail[0]);
  EXPECT_EQ("TOTAL                     1,500.00             0.00           0.00        0.00       20.00                0.00  1,520.00", tail[1]);
  EXPECT_EQ("                             25.00             0.00           0.00        0.00      -10.00             -300.00  1,520.96", tail[4]);
  EXPECT_EQ("Employees: 3", tail[6]);
}

TEST(ReportTable, LongReportsBreakIntoPagesWithoutSplittingAnEmployee) {
  Company company = testing::SmallCompany();
  const payroll::EmployeeRecord paid = company.employees[1];
  for (int i = 0; i < 30; ++i) {
    payroll::EmployeeRecord copy = paid;
    copy.EmployeeNo = "B" + std::to_string(1000 + i);
    company.employees.push_back(copy);
  }
  const TextPages pages = LayOutText(BuildTable(ReportKind::kRegister, company, Order::kCode),
                                     HeadingOf(company));
  ASSERT_GT(pages.page_starts.size(), 2u);
  for (std::size_t p = 0; p < pages.page_starts.size(); ++p) {
    SCOPED_TRACE(p);
    const std::size_t start = pages.page_starts[p];
    const std::size_t end = p + 1 < pages.page_starts.size() ? pages.page_starts[p + 1] : pages.lines.size();
    EXPECT_LE(end - start, static_cast<std::size_t>(kLinesPerPage));
    EXPECT_NE(std::string::npos, pages.lines[start].find("Page " + std::to_string(p + 1)));
    // A page ends after a whole employee: its blank separator line.
    if (p + 1 < pages.page_starts.size()) {
      EXPECT_EQ("", pages.lines[end - 1]);
    }
  }
  const std::string body = TextFileBody(pages);
  EXPECT_EQ(pages.page_starts.size() - 1, static_cast<std::size_t>(std::count(body.begin(), body.end(), '\f')));
  EXPECT_EQ(pages.lines.size(), static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')));
  EXPECT_EQ(std::string::npos, body.find('\r'));
}

TEST(ReportTable, CsvReadsBackWithQuotesAndCommasInNames) {
  Company company = testing::SmallCompany();
  company.employees[1].LastName = "Adams, \"Jr.\"";
  company.employees[1].FirstName = "B\x94";  // code page 437 o with diaeresis
  const std::string csv = CsvFileBody(BuildTable(ReportKind::kRegister, company, Order::kCode));
  EXPECT_NE(std::string::npos, csv.find("\"Adams, \"\"Jr.\"\"\""));
  const auto rows = ParseCsv(csv);
  ASSERT_EQ(5u, rows.size());  // header, three employees, totals
  for (const auto& row : rows) EXPECT_EQ(rows[0].size(), row.size());
  EXPECT_EQ("EmployeeNo", rows[0][0]);
  EXPECT_EQ("NetPay", rows[0][rows[0].size() - 3]);
  EXPECT_EQ("Adams, \"Jr.\"", rows[1][1]);
  EXPECT_EQ("B\xC3\xB6", rows[1][2]);  // UTF-8
  EXPECT_EQ("TOTAL", rows[4][0]);
  EXPECT_EQ("1520.96", rows[4][rows[0].size() - 3]);
  EXPECT_EQ("", rows[4][rows[0].size() - 2]);  // no total of dates
  EXPECT_EQ("", rows[4][rows[0].size() - 1]);  // nor of the uncalculated marks
}

TEST(ReportTable, CsvTextThatLooksLikeAFormulaGetsAnApostropheNumbersDoNot) {
  Company company = testing::SmallCompany();
  company.employees[1].LastName = "=SUM(A1)";
  company.employees[1].FirstName = "+Bob";
  company.employees[0].LastName = "@Zeta";
  company.employees[0].FirstName = "-Ann";
  const auto rows = ParseCsv(CsvFileBody(BuildTable(ReportKind::kRegister, company, Order::kCode)));
  ASSERT_EQ(5u, rows.size());
  EXPECT_EQ("'=SUM(A1)", rows[1][1]);
  EXPECT_EQ("'+Bob", rows[1][2]);
  EXPECT_EQ("'@Zeta", rows[2][1]);
  EXPECT_EQ("'-Ann", rows[2][2]);
  // Adams's 10.00 credit is a number and stays one.
  EXPECT_NE(rows[1].end(), std::find(rows[1].begin(), rows[1].end(), "-10.00"));
}

TEST(ReportTable, EmployeeListShowsRatesWithTheirFourDecimals) {
  Company company = testing::SmallCompany();
  company.employees[0].PayRate = 15.125;
  company.employees[0].OvertimeRateOne = 22.6875;
  const Table table = BuildTable(ReportKind::kEmployees, company, Order::kCode);
  const auto rows = ParseCsv(CsvFileBody(table));
  ASSERT_EQ(6u, rows.size());  // header, A0001 to A0004, totals
  auto field = [&](std::size_t row, const std::string& name) {
    const auto at = std::find(rows[0].begin(), rows[0].end(), name);
    return at == rows[0].end() ? std::string("no column " + name)
                               : rows[row][static_cast<std::size_t>(at - rows[0].begin())];
  };
  EXPECT_EQ("A0003", rows[3][0]);
  EXPECT_EQ("15.1250", field(3, "PayRate"));
  EXPECT_EQ("22.6875", field(3, "OvertimeRateOne"));
  EXPECT_EQ("1000.0000", field(1, "PayRate"));
  EXPECT_EQ("", field(5, "PayRate"));  // rates are not totalled
  const TextPages pages = LayOutText(table, HeadingOf(company));
  const bool printed =
      std::any_of(pages.lines.begin(), pages.lines.end(), [](const std::string& line) {
        return line.find(" 15.1250 ") != std::string::npos &&
               line.find(" 22.6875") != std::string::npos;
      });
  EXPECT_TRUE(printed);
}

}  // namespace
}  // namespace reports
