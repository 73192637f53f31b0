#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/colors.h"
#include "common/screen/test_keys.h"
#include "common/screen/window.h"
#include "common/store/store.h"
#include "export/company_reader.h"
#include "export/kexport.h"
#include "export/tables.h"
#include "export/writers.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_details.h"
#include "payroll_data/index_rebuild.h"
#include "platform/console.h"
#include "platform/os.h"

namespace kexport {
namespace {

namespace fs = std::filesystem;
using payroll::EmployeeRecord;
using platform::kKeyEnter;
using platform::kKeyEsc;
using screen::testing::Keys;

TEST(FormatNumber, DecimalTextAtEveryMagnitude) {
  struct Case { double value; ValueKind kind; const char* expected; };
  const Case cases[] = {
      {1234.5, ValueKind::kMoney, "1234.50"},   {-0.05, ValueKind::kMoney, "-0.05"},
      {0.004, ValueKind::kMoney, "0.00"},       {-0.004, ValueKind::kMoney, "0.00"},
      {0.125, ValueKind::kMoney, "0.13"},       {-0.125, ValueKind::kMoney, "-0.13"},
      {0.1 + 0.2, ValueKind::kMoney, "0.30"},   {40.0, ValueKind::kHours, "40.000"},
      {7.3335, ValueKind::kHours, "7.334"},     {6.2, ValueKind::kRate, "6.2000"},
      {1e20, ValueKind::kMoney, "100000000000000000000.00"},
      {-3.0, ValueKind::kInteger, "-3"},        {0.0, ValueKind::kMoney, "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, FormatNumber(c.value, c.kind));
  }
  EXPECT_DOUBLE_EQ(0.13, RoundTo(0.125, 2));
  EXPECT_DOUBLE_EQ(1234.57, RoundTo(1234.5678, 2));
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  struct Case { const char* text; const char* expected; };
  const Case cases[] = {
      {"Smith", "Smith"},           {"", ""},
      {"Smith, Jr.", "\"Smith, Jr.\""}, {"O\"Neil", "\"O\"\"Neil\""},
      {"two\r\nlines", "\"two\r\nlines\""}, {"Zoë", "Zoë"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, CsvField(c.text));
  }
}

TEST(ExportText, TrailingBlanksGoAndCodePage437BecomesUtf8) {
  EXPECT_EQ("Zoë", ExportText("Zo\x89   "));
  EXPECT_EQ("  lead", ExportText("  lead  "));
  EXPECT_EQ("", ExportText("     "));
}

// An RFC 4180 reader for the tests: rows of fields.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(row.empty() && field.empty()) << "the last record has no CR LF";
  return rows;
}

// Rows keyed by column name.
std::vector<std::map<std::string, std::string>> CsvRecords(const std::string& text) {
  const auto rows = ParseCsv(text);
  std::vector<std::map<std::string, std::string>> records;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[0].size(), rows[r].size());
    std::map<std::string, std::string> record;
    for (std::size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) record[rows[0][c]] = rows[r][c];
    records.push_back(record);
  }
  return records;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double Cents(double value) { return std::round(value * 100.0); }

// A company ACME in a scratch folder (the current directory): the demo
// tables and employer, four employees with awkward names and figures that
// are not whole dollars, and one of them deleted again.
class ExportTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-export-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_dir_ = fs::current_path();
    fs::current_path(dir_);

    employees_.push_back(payroll::NewEmployee("10001", "Ann", "Smith, Jr.", 'H'));
    employees_.push_back(payroll::NewEmployee("10002", "Bob", "Gone", 'S'));
    employees_.push_back(payroll::NewEmployee("10003", "Pat \"Red\"", "O'Neil", 'S'));
    employees_.push_back(payroll::NewEmployee("10004", "Zo\x89", "Lee", 'C'));
    double amount = 0.01;
    for (EmployeeRecord& e : employees_) {
      e.PayRate = 18.35 + amount;
      e.OvertimeRateOne = 27.5625;  // rates keep four decimals
      e.RegularHours.Current = 37.125;
      e.RegularHours.YTD = 1234.567;
      e.RegularPay.Current = 681.26 + amount;
      e.RegularPay.MTD = 1362.52;
      e.RegularPay.QTD = 4087.56 + amount;
      e.RegularPay.YTD = 16350.24 + amount * 3;
      e.FedTax.Current = 61.07;
      e.FedTax.YTD = 1465.68 + amount;
      e.DeductionsCurrent[5] = -12.34;  // a credit
      e.DeductionsYTD[5] = -296.16;
      e.StandingDeductions[0] = 25.5;
      e.NetPay.Current = 512.99 + amount;
      e.NetPay.YTD = 12311.76 + amount * 7;
      amount += 0.17;
    }
    ASSERT_TRUE(payroll::WriteEmployeeFiles("ACME", employees_));
    store::DataFile data;
    store::OpenFile(data, "ACME.DAT", payroll::kEmployeeRecordLength);
    ASSERT_TRUE(store::StoreOk);
    store::DeleteRec(data, 2);
    store::CloseFile(data);
    // The indexes as the employee editor would leave them: without record 2.
    ASSERT_TRUE(payroll::RebuildEmployeeIndexes("ACME").done);
    kept_ = {employees_[0], employees_[2], employees_[3]};

    const payroll::EmployerRecord employer = payroll::DemoEmployer();
    const payroll::StateTaxTable state = payroll::DemoStateTable();
    const payroll::LocalTaxTable local = payroll::DemoLocalTable();
    const payroll::FederalTaxTable federal = payroll::DemoFederalTable();
    ASSERT_TRUE(payroll::WriteSingleRecordFile("ACME.EMR", &employer, sizeof employer));
    ASSERT_TRUE(payroll::WriteSingleRecordFile("ACME.STX", &state, sizeof state));
    ASSERT_TRUE(payroll::WriteSingleRecordFile("ACME.LTX", &local, sizeof local));
    ASSERT_TRUE(payroll::WriteSingleRecordFile("KELB3.FTX", &federal, sizeof federal));
  }
  void TearDown() override {
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  CompanyData Read() {
    CompanyData data;
    std::string error;
    EXPECT_TRUE(ReadCompany("ACME", "KELB3.FTX", data, error)) << error;
    return data;
  }

  // Every company file's bytes and modification time.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> CompanyFiles() const {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (!entry.is_regular_file()) continue;
      files[entry.path().filename().string()] = {Contents(entry.path()), entry.last_write_time()};
    }
    return files;
  }

  fs::path dir_;
  fs::path old_dir_;
  std::vector<EmployeeRecord> employees_;
  std::vector<EmployeeRecord> kept_;  // the records in use, in record order
};

// The employee numbers an export visits, in order.
std::vector<std::string> VisitedCodes(const CompanyData& data) {
  std::vector<std::string> codes;
  data.for_each_employee(
      [&codes](const EmployeeRecord& record) { codes.push_back(record.EmployeeNo.str()); });
  return codes;
}

TEST_F(ExportTest, ReadsOnlyTheRecordsInUse) {
  const CompanyData data = Read();
  EXPECT_EQ((std::vector<std::string>{"10001", "10003", "10004"}), VisitedCodes(data));
  EXPECT_TRUE(data.employer && data.federal && data.state && data.local);
}

// A deleted record holds its free-list link where the status word is: a
// link that is a multiple of 65,536 reads as status 0, so only the free
// list tells such a record from one in use.
TEST_F(ExportTest, DeletedRecordWhoseLinkReadsAsStatusZeroIsNotExported) {
  constexpr std::int32_t kLinked = 65536;
  ASSERT_TRUE(payroll::WriteEmployeeFiles("BIG", {employees_[0], employees_[1]}));
  store::DataFile data;
  store::OpenFile(data, "BIG.DAT", payroll::kEmployeeRecordLength);
  ASSERT_TRUE(store::StoreOk);
  // Records 3 .. 65537 as holes of zeros (blank records in use), the last
  // one a real employee; then record 65536 and record 2 deleted, so record
  // 2 links to 65536.
  store::PutRec(data, kLinked + 1, &employees_[3]);
  store::DeleteRec(data, kLinked);
  store::DeleteRec(data, 2);
  store::CloseFile(data);
  EmployeeRecord deleted{};
  std::ifstream("BIG.DAT", std::ios::binary)
      .seekg(2 * payroll::kEmployeeRecordLength)
      .read(reinterpret_cast<char*>(&deleted), sizeof deleted);
  ASSERT_EQ(0, deleted.Status);

  CompanyData company;
  std::string error;
  ASSERT_TRUE(ReadCompany("BIG", "KELB3.FTX", company, error)) << error;
  const std::vector<std::string> codes = VisitedCodes(company);
  EXPECT_EQ(static_cast<std::size_t>(kLinked + 1 - 2), codes.size());
  EXPECT_EQ("10001", codes.front());
  EXPECT_EQ("10004", codes.back());
  EXPECT_EQ(codes.end(), std::find(codes.begin(), codes.end(), "10002"));
}

TEST_F(ExportTest, CsvReadsBackToTheCent) {
  const auto before = CompanyFiles();
  std::string error;
  std::size_t written = 0;
  ASSERT_TRUE(WriteCsvFiles(Read(), "out", error, &written)) << error;
  EXPECT_EQ(kept_.size(), written);
  EXPECT_EQ(before, CompanyFiles());  // no company file written, not even touched

  const auto employees = CsvRecords(Contents("out/employees.csv"));
  const auto period = CsvRecords(Contents("out/period.csv"));
  const auto totals = CsvRecords(Contents("out/totals.csv"));
  ASSERT_EQ(kept_.size(), employees.size());
  ASSERT_EQ(kept_.size(), period.size());
  ASSERT_EQ(kept_.size(), totals.size());
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    const EmployeeRecord& e = kept_[i];
    SCOPED_TRACE(e.EmployeeNo.str());
    for (const auto* row : {&employees[i], &period[i], &totals[i]}) {
      EXPECT_EQ(e.EmployeeNo.str(), row->at("EmployeeNo"));
    }
    EXPECT_EQ(ExportText(e.LastName.str()), employees[i].at("LastName"));
    EXPECT_EQ(ExportText(e.FirstName.str()), employees[i].at("FirstName"));
    EXPECT_EQ(Cents(e.PayRate), Cents(std::stod(employees[i].at("PayRate"))));
    EXPECT_EQ("27.5625", employees[i].at("OvertimeRateOne"));
    EXPECT_EQ("25.50", employees[i].at("StandingDeduction1"));
    EXPECT_EQ("37.125", period[i].at("RegularHours"));
    EXPECT_EQ(Cents(e.RegularPay.Current), Cents(std::stod(period[i].at("RegularPay"))));
    EXPECT_EQ("-12.34", period[i].at("Deduction6"));
    EXPECT_EQ(Cents(e.NetPay.Current), Cents(std::stod(period[i].at("NetPay"))));
    EXPECT_EQ("1234.567", totals[i].at("RegularHours_YTD"));
    EXPECT_EQ(Cents(e.RegularPay.MTD), Cents(std::stod(totals[i].at("RegularPay_MTD"))));
    EXPECT_EQ(Cents(e.RegularPay.QTD), Cents(std::stod(totals[i].at("RegularPay_QTD"))));
    EXPECT_EQ(Cents(e.RegularPay.YTD), Cents(std::stod(totals[i].at("RegularPay_YTD"))));
    EXPECT_EQ(Cents(e.FedTax.YTD), Cents(std::stod(totals[i].at("FedTax_YTD"))));
    EXPECT_EQ("-296.16", totals[i].at("Deduction6_YTD"));
    EXPECT_EQ(Cents(e.NetPay.YTD), Cents(std::stod(totals[i].at("NetPay_YTD"))));
  }
  EXPECT_EQ("Smith, Jr.", employees[0].at("LastName"));
  EXPECT_EQ("Pat \"Red\"", employees[1].at("FirstName"));
  EXPECT_EQ("Zoë", employees[2].at("FirstName"));
  // EmployeeNo, then three columns for each of the 18 totals and 6 deductions.
  EXPECT_EQ(1u + 3u * (18 + 6), totals[0].size());
}

// One number from a query.
double QueryNumber(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr)) << sql;
  double value = NAN;
  if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_double(statement, 0);
  sqlite3_finalize(statement);
  return value;
}

std::string QueryText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr)) << sql;
  std::string value;
  if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return value;
}

TEST_F(ExportTest, SqliteSumsEqualTheRecords) {
  const auto before = CompanyFiles();
  std::string error;
  ASSERT_TRUE(WriteSqliteFile(Read(), "out/acme.sqlite", error)) << error;
  EXPECT_EQ(before, CompanyFiles());

  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2("out/acme.sqlite", &db, SQLITE_OPEN_READONLY, nullptr));
  struct Sum { const char* sql; double expected_cents; };
  double regular_ytd = 0, net = 0, fed_ytd = 0, hours = 0;
  for (const EmployeeRecord& e : kept_) {
    regular_ytd += Cents(e.RegularPay.YTD);
    net += Cents(e.NetPay.Current);
    fed_ytd += Cents(e.FedTax.YTD);
    hours += std::round(e.RegularHours.YTD * 1000.0);
  }
  const Sum sums[] = {
      {"SELECT round(sum(RegularPay_YTD) * 100) FROM totals", regular_ytd},
      {"SELECT round(sum(FedTax_YTD) * 100) FROM totals", fed_ytd},
      {"SELECT round(sum(NetPay) * 100) FROM period", net},
      {"SELECT round(sum(Deduction6_YTD) * 100) FROM totals", -296.16 * 100 * 3},
      {"SELECT round(sum(RegularHours_YTD) * 1000) FROM totals", hours},
      {"SELECT count(*) FROM employees", 3},
      {"SELECT count(*) FROM period JOIN totals USING (EmployeeNo)", 3},
      {"SELECT count(*) FROM employer", 1},
      {"SELECT count(*) FROM federal_table", 1},
      {"SELECT FicaWageBase FROM federal_table", payroll::DemoFederalTable().FicaWageBase},
      {"SELECT count(*) FROM state_table", 1},
      {"SELECT count(*) FROM local_table", 1},
  };
  for (const Sum& sum : sums) {
    SCOPED_TRACE(sum.sql);
    EXPECT_DOUBLE_EQ(std::round(sum.expected_cents), QueryNumber(db, sum.sql));
  }
  // Reals are stored rounded: the cents are exact decimal values.
  EXPECT_EQ(RoundTo(kept_[0].RegularPay.QTD, 2),
            QueryNumber(db, "SELECT RegularPay_QTD FROM totals WHERE EmployeeNo = '10001'"));
  EXPECT_EQ("Smith, Jr.", QueryText(db, "SELECT LastName FROM employees WHERE EmployeeNo = '10001'"));
  EXPECT_EQ("real", QueryText(db, "SELECT typeof(NetPay) FROM period"));
  EXPECT_EQ("integer", QueryText(db, "SELECT typeof(PayPeriods) FROM employees"));
  EXPECT_EQ(payroll::DemoStateTable().StateCode.str(), QueryText(db, "SELECT StateCode FROM state_table"));
  sqlite3_close(db);
  // The CSV header and the table's columns are the same names.
  std::string columns;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2("out/acme.sqlite", &db, SQLITE_OPEN_READONLY, nullptr));
  columns = QueryText(db, "SELECT group_concat(name, ',') FROM pragma_table_info('totals')");
  sqlite3_close(db);
  EXPECT_EQ(ParseCsv(CsvText(TotalsTable(kept_)))[0].size(),
            static_cast<std::size_t>(std::count(columns.begin(), columns.end(), ',') + 1));
}

// Every standing field as stored, in the CSV file and the database alike:
// rates to four decimals, the editor's address, cost group and allocated tips.
TEST_F(ExportTest, StandingFieldsAsStored) {
  EmployeeRecord e = employees_[0];
  e.PayRate = 15.125;
  e.OvertimeRateOne = 22.6875;
  e.RateTwo = 30.2501;
  payroll::SetAddress(e, {"12 Elm St, Apt 4", "Zo\x89ville", "OH", "43210-1234"});
  payroll::SetCostGroup(e, 3);
  payroll::SetAllocatedTips(e, 1234.56);
  EmployeeRecord no_group = employees_[2];
  payroll::SetCostGroup(no_group, 11);  // outside 1..10: no group
  CompanyData data = CompanyOf({e, no_group});
  std::string error;
  ASSERT_TRUE(WriteCsvFiles(data, "out", error)) << error;
  ASSERT_TRUE(WriteSqliteFile(data, "out/a.sqlite", error)) << error;
  const auto rows = CsvRecords(Contents("out/employees.csv"));
  ASSERT_EQ(2u, rows.size());
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2("out/a.sqlite", &db, SQLITE_OPEN_READONLY, nullptr));
  struct Case {
    const char* column;
    const char* csv;
    bool text;
  };
  const Case cases[] = {
      {"PayRate", "15.1250", false},       {"OvertimeRateOne", "22.6875", false},
      {"RateTwo", "30.2501", false},       {"Street", "12 Elm St, Apt 4", true},
      {"City", "Zoëville", true},          {"State", "OH", true},
      {"Zip", "43210-1234", true},         {"CostGroup", "3", false},
      {"AllocatedTips", "1234.56", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(c.csv, rows[0].at(c.column));
    const std::string sql =
        std::string("SELECT ") + c.column + " FROM employees WHERE EmployeeNo = '10001'";
    if (c.text) {
      EXPECT_EQ(c.csv, QueryText(db, sql));
    } else {
      EXPECT_DOUBLE_EQ(std::stod(c.csv), QueryNumber(db, sql));
    }
  }
  EXPECT_EQ("integer", QueryText(db, "SELECT typeof(CostGroup) FROM employees"));
  EXPECT_EQ("0", rows[1].at("CostGroup"));
  sqlite3_close(db);
}

// A failed export leaves no temporary file behind; those a killed export
// left (named after a process that is gone) go at the next export to the
// same place; anything else stays.
TEST_F(ExportTest, TemporaryFilesNeverOutliveTheirWriter) {
  fs::create_directory("out");
  const std::set<std::string> others = {
      "a.sqlite.1-AbC123",         // its maker is alive
      "a.sqlite.Ab12Cd",           // not named after a process
      "a.sqlite.99999999-AbC12",   // not of our form
      "b.sqlite.99999999-AbC123",  // beside another destination
  };
  const std::string stale[] = {"a.sqlite.99999999-AbC123", "a.sqlite.99999999-AbC123-journal",
                               "totals.csv.99999999-zz09ZZ"};
  for (const std::string& name : others) std::ofstream("out/" + name) << "x";
  for (const std::string& name : stale) std::ofstream("out/" + name) << "x";
  auto listing = [] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("out"))
      names.insert(entry.path().filename().string());
    return names;
  };

  // Reading the records fails halfway through each export.
  CompanyData failing = CompanyOf({employees_[0]});
  failing.for_each_employee = [this](const EmployeeVisitor& visit) {
    visit(employees_[0]);
    throw std::bad_alloc();
  };
  std::string error;
  EXPECT_FALSE(WriteSqliteFile(failing, "out/a.sqlite", error));
  EXPECT_NE(std::string::npos, error.find("out of memory")) << error;
  EXPECT_FALSE(WriteCsvFiles(failing, "out", error));
  EXPECT_EQ(others, listing());

  // A database that cannot be written (a folder in the way of its name).
  fs::create_directory("out/c.sqlite");
  EXPECT_FALSE(WriteSqliteFile(CompanyOf({employees_[0]}), "out/c.sqlite", error));
  std::set<std::string> expected = others;
  expected.insert("c.sqlite");
  EXPECT_EQ(expected, listing());
}

TEST_F(ExportTest, MissingTablesGiveEmptyTablesAndAnEmptyCompanyStillExports) {
  fs::remove("ACME.LTX");
  ASSERT_TRUE(payroll::WriteEmployeeFiles("EMPTY", {}));
  CompanyData data;
  std::string error;
  ASSERT_TRUE(ReadCompany("ACME", "KELB3.FTX", data, error)) << error;
  EXPECT_FALSE(data.local.has_value());
  ASSERT_TRUE(WriteSqliteFile(data, "a.sqlite", error)) << error;
  ASSERT_TRUE(ReadCompany("EMPTY", "KELB3.FTX", data, error)) << error;
  ASSERT_TRUE(WriteCsvFiles(data, "empty", error)) << error;
  // The header row alone.
  EXPECT_EQ(1u, ParseCsv(Contents("empty/period.csv")).size());
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2("a.sqlite", &db, SQLITE_OPEN_READONLY, nullptr));
  EXPECT_EQ(0.0, QueryNumber(db, "SELECT count(*) FROM local_table"));
  EXPECT_EQ(3.0, QueryNumber(db, "SELECT count(*) FROM employees"));
  sqlite3_close(db);
}

TEST_F(ExportTest, DamagedOrMissingEmployeeFileIsAnError) {
  struct Case { const char* name; std::string dat; const char* reason; };
  const Case cases[] = {
      {"missing", "", "cannot open"},
      {"wrong record length", std::string(14, '\0') + std::string(900, 'x'), "damaged"},
      {"shorter than a header", "abc", "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("ACME.DAT");
    if (!c.dat.empty()) std::ofstream("ACME.DAT", std::ios::binary) << c.dat;
    CompanyData data;
    std::string error;
    EXPECT_FALSE(ReadCompany("ACME", "KELB3.FTX", data, error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
  }
}

TEST_F(ExportTest, BatchForms) {
  std::ofstream("taken.sqlite") << "keep me";
  fs::create_directory("taken");
  std::ofstream("taken/period.csv") << "keep me too";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;  // start of the error line; "" for none
  };
  const Case cases[] = {
      {"csv", {"--csv", "ACME", "csv"}, 0, ""},
      {"sqlite", {"--sqlite", "ACME", "db/acme.sqlite"}, 0, ""},
      {"existing database", {"--sqlite", "ACME", "taken.sqlite"}, 1, "KEXPORT: taken.sqlite already exists"},
      {"existing csv", {"--csv", "ACME", "taken"}, 1, "KEXPORT: period.csv already in taken"},
      {"missing company", {"--csv", "NOPE", "x"}, 1, "KEXPORT: cannot open NOPE.DAT"},
      {"database ending in .db", {"--sqlite", "ACME", "db/acme.db"}, 0, ""},
      {"database without its extension", {"--sqlite", "ACME", "acme.txt"}, 1,
       "KEXPORT: the file name acme.txt must end in .sqlite or .db"},
      {"a system file", {"--sqlite", "ACME", "KELB3.PWD"}, 1, "KEXPORT: KELB3.PWD is a name the system uses"},
      {"a company file", {"--sqlite", "ACME", "pay/ACME.DAT"}, 1, "KEXPORT: ACME.DAT is a name the system uses"},
      {"no destination", {"--csv", "ACME"}, 2, "usage: KEXPORT"},
      {"unknown form", {"--xml", "ACME", "x"}, 2, "usage: KEXPORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream err;
    EXPECT_EQ(c.status, RunBatch(c.args, err));
    const std::string text = err.str();
    if (*c.message == '\0') {
      EXPECT_EQ("", text);
    } else {
      EXPECT_EQ(0u, text.find(c.message)) << text;
      EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
    }
  }
  EXPECT_TRUE(fs::exists("csv/totals.csv"));
  EXPECT_TRUE(fs::exists("db/acme.sqlite"));
  EXPECT_TRUE(fs::exists("db/acme.db"));
  EXPECT_FALSE(fs::exists("acme.txt") || fs::exists("KELB3.PWD") || fs::exists("pay"));
  EXPECT_EQ("keep me", Contents("taken.sqlite"));
  EXPECT_EQ("keep me too", Contents("taken/period.csv"));
  EXPECT_FALSE(fs::exists("taken/employees.csv"));
  EXPECT_FALSE(fs::exists("x"));
}

// Relative names on the command line are the typed-in folder's, also when
// KELB3_HOME moves the program elsewhere (in a child process: the home
// folder is entered once per program).
TEST_F(ExportTest, BatchNamesAreTheTypedInFolders) {
  // The company is the system's (KELB3_HOME's), the outputs the typed-in
  // folder's.
  fs::create_directory("home");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    if (entry.path().filename().string().starts_with("ACME.")) {
      fs::copy_file(entry.path(), dir_ / "home" / entry.path().filename());
    }
  }
  EXPECT_EXIT(
      {
        setenv("KELB3_HOME", (dir_ / "home").c_str(), 1);
        std::ostringstream err;
        const bool entered = platform::EnterHomeDirectory();
        const bool ok = entered && RunBatch({"--sqlite", "ACME", "out/acme.sqlite"}, err) == 0 &&
                        RunBatch({"--csv", "ACME", (dir_ / "abs").string()}, err) == 0 &&
                        fs::exists(dir_ / "out/acme.sqlite") && fs::exists(dir_ / "abs/period.csv") &&
                        !fs::exists(dir_ / "home/out") && !fs::exists(dir_ / "home/abs");
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Text a spreadsheet would run as a formula is written as text in the CSV
// files and kept as stored in the database; every file is its owner's only.
TEST_F(ExportTest, FormulasStayTextAndFilesAreTheOwners) {
  EmployeeRecord e = employees_[0];
  e.LastName = "=SUM(A1)";
  e.FirstName = "-Ann";
  const mode_t old_mask = ::umask(0022);
  std::string error;
  const bool csv = WriteCsvFiles(CompanyOf({e}), "out", error);
  const bool sqlite = WriteSqliteFile(CompanyOf({e}), "out/a.sqlite", error);
  ::umask(old_mask);
  ASSERT_TRUE(csv && sqlite) << error;
  const auto rows = CsvRecords(Contents("out/employees.csv"));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("'=SUM(A1)", rows[0].at("LastName"));
  EXPECT_EQ("'-Ann", rows[0].at("FirstName"));
  EXPECT_EQ("-12.34", CsvRecords(Contents("out/period.csv"))[0].at("Deduction6"));  // numbers as they are
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2("out/a.sqlite", &db, SQLITE_OPEN_READONLY, nullptr));
  EXPECT_EQ("=SUM(A1)", QueryText(db, "SELECT LastName FROM employees"));
  sqlite3_close(db);
  for (const char* name : {"out/employees.csv", "out/period.csv", "out/totals.csv", "out/a.sqlite"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(name).permissions());
  }
}

TEST_F(ExportTest, DefaultDestinationsBesideTheCompany) {
  EXPECT_EQ("EXPORT", DefaultExportFolder("ACME"));
  EXPECT_EQ("EXPORT/ACME.sqlite", DefaultSqliteFile("ACME"));
  fs::create_directory("pay");
  EXPECT_EQ("pay/EXPORT", DefaultExportFolder("PAY\\SHOP"));
  EXPECT_EQ("pay/EXPORT/SHOP.sqlite", DefaultSqliteFile("PAY\\SHOP"));
}

// The screen: the destination field, the question before replacing, the box.
TEST_F(ExportTest, ScreenExportAsksBeforeReplacing) {
  common::Colors() = common::ColorScheme{};
  // Enter takes the default folder; the box waits for a key.
  platform::UseTestBackend(Keys({kKeyEnter, " "}));
  ExportCommand(kCsvKey, "ACME");
  ASSERT_TRUE(fs::exists("EXPORT/employees.csv"));
  const std::string first = Contents("EXPORT/totals.csv");
  std::ofstream("EXPORT/totals.csv") << "changed";

  // Files there: "N" keeps them.
  platform::UseTestBackend(Keys({kKeyEnter, "N"}));
  ExportCommand(kCsvKey, "ACME");
  EXPECT_EQ("changed", Contents("EXPORT/totals.csv"));

  // "Y" replaces them; the question names the files.
  struct Picture : platform::TestBackend {
    using TestBackend::TestBackend;
    platform::Key ReadKey(const platform::Screen& screen) override {
      rows.push_back(screen.RowText(22));
      return TestBackend::ReadKey(screen);
    }
    std::vector<std::string> rows;
  };
  auto backend = std::make_unique<Picture>(Keys({kKeyEnter, "y", " "}));
  Picture& picture = *backend;
  platform::InstallBackend(std::move(backend));
  ExportCommand(kCsvKey, "ACME");
  EXPECT_EQ(first, Contents("EXPORT/totals.csv"));
  ASSERT_GE(picture.rows.size(), 2u);
  EXPECT_NE(std::string::npos,
            picture.rows[1].find("employees.csv, period.csv, totals.csv already exist. Overwrite? (Y/N)"))
      << picture.rows[1];

  // Esc in the field exports nothing.
  platform::UseTestBackend(Keys({kKeyEsc}));
  ExportCommand(kSqliteKey, "ACME");
  EXPECT_FALSE(fs::exists("EXPORT/ACME.sqlite"));
  // A typed name replaces the default.
  platform::UseTestBackend(Keys({platform::kKeyCtrlEnd, platform::kKeyHome, platform::kKeyCtrlEnd,
                                 "mine.db", kKeyEnter, " "}));
  ExportCommand(kSqliteKey, "ACME");
  EXPECT_TRUE(fs::exists("mine.db"));
}

}  // namespace
}  // namespace kexport
