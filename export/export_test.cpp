#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "common/colors.h"
#include "common/screen/test_keys.h"
#include "common/screen/window.h"
#include "common/store/store.h"
#include "export/company_reader.h"
#include "export/kexport.h"
#include "export/tables.h"
#include "export/writers.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"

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

TEST_F(ExportTest, ReadsOnlyTheRecordsInUse) {
  const CompanyData data = Read();
  ASSERT_EQ(3u, data.employees.size());
  EXPECT_EQ("10001", data.employees[0].EmployeeNo.str());
  EXPECT_EQ("10003", data.employees[1].EmployeeNo.str());
  EXPECT_EQ("10004", data.employees[2].EmployeeNo.str());
  EXPECT_TRUE(data.employer && data.federal && data.state && data.local);
}

TEST_F(ExportTest, CsvReadsBackToTheCent) {
  const auto before = CompanyFiles();
  std::string error;
  ASSERT_TRUE(WriteCsvFiles(Read(), "out", error)) << error;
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
  // EmployeeNo, then three columns for each of the 18 totals, 6 deductions
  // and 6 wages as taxed.
  EXPECT_EQ(1u + 3u * (18 + 6 + 6), totals[0].size());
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
  EXPECT_EQ(ParseCsv(CsvText(TotalsTable(kept_, Read().companions)))[0].size(),
            static_cast<std::size_t>(std::count(columns.begin(), columns.end(), ',') + 1));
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
  EXPECT_EQ("keep me", Contents("taken.sqlite"));
  EXPECT_EQ("keep me too", Contents("taken/period.csv"));
  EXPECT_FALSE(fs::exists("taken/employees.csv"));
  EXPECT_FALSE(fs::exists("x"));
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
            picture.rows[1].find(
                "employees.csv, period.csv, totals.csv, w4.csv already exist. Overwrite? (Y/N)"))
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

TEST_F(ExportTest, TheW4AndTheWagesAsTaxedAreExported) {
  // 10003 (record 3) has a 2020 W-4 and taxed wages of its own; 10001 has
  // no companion record, so its figures are derived from its record.
  store::DataFile file;
  store::MakeFile(file, "ACME.DA2", payroll::kEmployeeCompanionLength);
  payroll::EmployeeCompanion w4 = payroll::NewEmployeeCompanion("10003");
  w4.W4Kind = "N";
  w4.FilingStatus = "H";
  w4.Step2 = "Y";
  w4.Step3 = 2000.0;
  w4.Step4b = 1200.5;
  w4.FederalWages.YTD = 15000.25;
  w4.AddlMedicareTax.QTD = 9.9;
  payroll::WriteEmployeeCompanion(file, 3, w4);
  store::CloseFile(file);
  payroll::EmployerCompanion kinds{};
  kinds.DeductionKind[1] = "C";
  ASSERT_TRUE(payroll::SaveEmployerCompanion("ACME", kinds));
  payroll::FederalCompanion table{};
  table.TaxYear = 2026;
  table.Step1Jointly = 12900.0;
  ASSERT_TRUE(payroll::SaveFederalCompanion(payroll::kFederalCompanionFile, table));
  const auto before = CompanyFiles();

  std::string error;
  ASSERT_TRUE(WriteCsvFiles(Read(), "out", error)) << error;
  const auto rows = CsvRecords(Contents("out/w4.csv"));
  const auto totals = CsvRecords(Contents("out/totals.csv"));
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("10001", rows[0].at("EmployeeNo"));
  EXPECT_EQ("O", rows[0].at("W4Kind"));
  EXPECT_EQ("S", rows[0].at("FilingStatus"));
  EXPECT_EQ("10003", rows[1].at("EmployeeNo"));
  EXPECT_EQ("N", rows[1].at("W4Kind"));
  EXPECT_EQ("H", rows[1].at("FilingStatus"));
  EXPECT_EQ("Y", rows[1].at("Step2"));
  EXPECT_EQ("2000.00", rows[1].at("Step3"));
  EXPECT_EQ("1200.50", rows[1].at("Step4b"));
  EXPECT_EQ("15000.25", totals[1].at("FederalWages_YTD"));
  EXPECT_EQ("9.90", totals[1].at("AddlMedicareTax_QTD"));
  // Derived: the income-tax wages of the year are the gross.
  EXPECT_EQ(Cents(kept_[0].RegularPay.YTD), Cents(std::stod(totals[0].at("FederalWages_YTD"))));

  ASSERT_TRUE(WriteSqliteFile(Read(), "out/acme.sqlite", error)) << error;
  EXPECT_EQ(before, CompanyFiles());
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2("out/acme.sqlite", &db, SQLITE_OPEN_READONLY, nullptr));
  EXPECT_EQ("H", QueryText(db, "SELECT FilingStatus FROM w4 WHERE EmployeeNo = '10003'"));
  EXPECT_EQ(
      1500025.0,
      QueryNumber(
          db, "SELECT round(sum(FederalWages_YTD) * 100) FROM totals WHERE EmployeeNo = '10003'"));
  EXPECT_EQ(2026.0, QueryNumber(db, "SELECT TaxYear FROM federal_w4_table"));
  EXPECT_EQ(12900.0, QueryNumber(db, "SELECT Step1Jointly FROM federal_w4_table"));
  EXPECT_EQ("AC", QueryText(db, "SELECT DeductionKind1 || DeductionKind2 FROM deduction_kinds"));
  sqlite3_close(db);
}

}  // namespace
}  // namespace kexport
