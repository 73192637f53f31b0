#include "kfiles/hours_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "kfiles/csv_reader.h"
#include "kfiles/test_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/guarded_pass.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "platform/console.h"

namespace kfiles_test {
namespace {

using payroll::EmployeeRecord;

constexpr char kDate[] = "06/14/19";

class HoursImportTest : public DemoCompanyTest {
 protected:
  int Import(const std::string& csv, bool dry_run = false) {
    WriteBytes(dir_ / "hours.csv", csv);
    kfiles::HoursImportRequest request;
    request.work_file = "DEMO";
    request.csv_path = (dir_ / "hours.csv").string();
    request.federal_table = "KELB3.FTX";
    request.working_date = kDate;
    request.dry_run = dry_run;
    out_.str("");
    err_.str("");
    return kfiles::ImportHours(request, out_, err_);
  }

  EmployeeRecord Stored(const std::string& code) {
    for (const EmployeeRecord& record : payroll::ReadEverySlot("DEMO")) {
      if (record.EmployeeNo.str() == code) return record;
    }
    ADD_FAILURE() << "no employee " << code;
    return EmployeeRecord{};
  }

  // The employee's companion record as stored in W.DA2.
  payroll::EmployeeCompanion StoredCompanion(const std::string& code) {
    payroll::EmployeeCompanion companion{};
    store::DataFile companions;
    EXPECT_TRUE(payroll::OpenEmployeeCompanionReadOnly(companions, "DEMO"));
    std::int32_t record_number = 0;
    for (const EmployeeRecord& record : payroll::ReadEverySlot("DEMO")) {
      ++record_number;
      if (record.EmployeeNo.str() == code) {
        EXPECT_TRUE(payroll::ReadEmployeeCompanion(companions, record_number, code, companion));
      }
    }
    store::CloseFile(companions);
    return companion;
  }

  // What F9 gives the employee as stored, after `set` filled in the pay:
  // the record and the wages as taxed in its companion.
  template <typename Set>
  std::pair<EmployeeRecord, payroll::EmployeeCompanion> AsF9(const std::string& code, Set set) {
    EmployeeRecord record = Stored(code);
    payroll::EmployeeCompanion companion = StoredCompanion(code);
    set(record);
    payroll::FederalTaxTable federal{};
    payroll::StateTaxTable state{};
    payroll::LocalTaxTable local{};
    payroll::FederalCompanion federal_w4{};
    payroll::EmployerCompanion kinds{};
    EXPECT_TRUE(payroll::LoadFederalTable("KELB3.FTX", federal));
    EXPECT_TRUE(payroll::LoadStateTable("DEMO", state) && payroll::LoadLocalTable("DEMO", local));
    EXPECT_TRUE(payroll::LoadFederalCompanion("KELB3.FT2", federal_w4));
    EXPECT_TRUE(payroll::LoadEmployerCompanion("DEMO", kinds));
    payroll::ComputeGross(record);
    EXPECT_EQ(
        payroll::PayCalculation::kDone,
        payroll::CalculatePay(record, &companion,
                              payroll::TaxTables{federal, state, local, &federal_w4, &kinds}));
    record.NetPay.Current = payroll::NetPayOf(record);
    record.DateLastPaid = kDate;
    return {record, companion};
  }

  std::ostringstream out_;
  std::ostringstream err_;
};

template <typename Record>
bool SameBytes(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(HoursImportTest, EachNamedEmployeeIsCalculatedAsF9AndTheRestKeepTheirBytes) {
  const auto [lopez, lopez_taxed] = AsF9("10001", [](EmployeeRecord& r) {
    r.RegularHours.Current = 80.0;
    r.OvertimeOneHours.Current = 2.5;
    r.VacationHours.Current = 0.0;
    r.ReportedTips.Current = 12.34;
  });
  const auto [carter, carter_taxed] = AsF9("10002", [](EmployeeRecord& r) {
    r.RegularHours.Current = 0.0;
    r.OvertimeOneHours.Current = 0.0;
    r.VacationHours.Current = 8.0;
    r.ReportedTips.Current = 0.0;
  });
  const EmployeeRecord untouched = Stored("10004");
  ASSERT_EQ(0, payroll::MarkUncalculated("DEMO", "10001", true));

  // Columns in any order and case, quoted cells, CR LF, blanks around values.
  ASSERT_EQ(0, Import("\xEF\xBB\xBF"
                      "employeeno,OvertimeOneHours,RegularHours,VacationHours,ReportedTips\r\n"
                      "\"10001\", 2.5 ,80,,12.34\r\n"
                      "10002,,,8,\r\n"))
      << err_.str();
  EXPECT_TRUE(SameBytes(lopez, Stored("10001")));
  EXPECT_TRUE(SameBytes(carter, Stored("10002")));
  EXPECT_TRUE(SameBytes(untouched, Stored("10004")));
  EXPECT_TRUE(SameBytes(lopez_taxed, StoredCompanion("10001"))) << "the wages as taxed recorded";
  EXPECT_TRUE(SameBytes(carter_taxed, StoredCompanion("10002")));
  EXPECT_EQ(kDate, Stored("10001").DateLastPaid.str());
  EXPECT_TRUE(payroll::ReadUncalculated("DEMO").empty()) << "calculated now";
  // The pass leaves no marker, no safety copy and no Prepare marker.
  for (const char* extension : {"PST", "PSD", "PS2", "MPD", "ADD"}) {
    EXPECT_FALSE(fs::exists(dir_ / (std::string("DEMO.") + extension))) << extension;
  }
  char totals[160];
  std::snprintf(totals, sizeof totals, "2 employees, 90.500 hours, gross %.2f\n",
                payroll::TaxableGross(lopez) + payroll::TaxableGross(carter));
  EXPECT_NE(std::string::npos, out_.str().find(totals)) << out_.str();
}

TEST_F(HoursImportTest, ADryRunPrintsTheSummaryAndWritesNothing) {
  const auto before = FolderBytes(dir_);
  ASSERT_EQ(0, Import("EmployeeNo,RegularHours\n10001,40\n", true)) << err_.str();
  EXPECT_EQ(std::vector<std::string>{}, ChangedFiles(before, FolderBytes(dir_), "hours.csv"));
  EXPECT_NE(std::string::npos, out_.str().find("1 employee, 40.000 hours")) << out_.str();
  EXPECT_NE(std::string::npos, out_.str().find("nothing written"));
}

TEST_F(HoursImportTest, AnyBadRowRefusesTheWholeFileWithALinePerProblem) {
  struct Case {
    const char* csv;
    std::vector<const char*> problems;
  };
  const Case cases[] = {
      {"EmployeeNo,RegularHours\n10001,40\n99999,8\n", {"line 3: unknown employee 99999"}},
      {"EmployeeNo,RegularHours\n10001,40\n10007,8\n", {"line 3: employee 10007 has pay type U"}},
      {"EmployeeNo,RegularHours\n10001,40\n10001,8\n",
       {"line 3: employee 10001 is already on line 2"}},
      {"EmployeeNo,RegularHours\n10001,-1\n",
       {"line 2: RegularHours \"-1\" is a negative hour count"}},
      {"EmployeeNo,RegularHours\n10001,10000\n",
       {"RegularHours \"10000\" does not fit the field ####.###"}},
      {"EmployeeNo,RegularHours\n10001,1.2345\n", {"\"1.2345\" does not fit the field ####.###"}},
      {"EmployeeNo,BonusPay\n10001,1000000\n",
       {"BonusPay \"1000000\" does not fit the field ######.##"}},
      {"EmployeeNo,BonusPay\n10001,1.005\n", {"BonusPay \"1.005\" does not fit"}},
      {"EmployeeNo,BonusPay\n10001,\"1,000\"\n", {"BonusPay \"1,000\" is not a number"}},
      {"EmployeeNo,BonusPay\n10001,1e3\n", {"is not a number"}},
      {"RegularHours\n40\n", {"line 1: the header has no EmployeeNo column"}},
      {"EmployeeNo,Hours\n10001,40\n", {"line 1: unknown column \"Hours\""}},
      {"EmployeeNo,RegularHours,RegularHours\n10001,1,2\n", {"column RegularHours is named twice"}},
      {"EmployeeNo,RegularHours\n10001,40,3\n", {"line 2: 3 fields where the header has 2"}},
      {"EmployeeNo,RegularHours\n\"10001,40\n", {"a quoted field is not closed"}},
      {"EmployeeNo,RegularHours\n", {"no employee rows"}},
      // Every problem of a file is listed, not only the first.
      {"EmployeeNo,RegularHours\n10001,-1\n99999,8\n10007,1\n",
       {"line 2: RegularHours", "line 3: unknown employee", "line 4: employee 10007"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    const auto before = FolderBytes(dir_);
    EXPECT_EQ(1, Import(c.csv));
    EXPECT_EQ(std::vector<std::string>{}, ChangedFiles(before, FolderBytes(dir_), "hours.csv"))
        << "nothing written";
    EXPECT_EQ("", out_.str());
    for (const char* problem : c.problems) {
      EXPECT_NE(std::string::npos, err_.str().find(problem)) << err_.str();
    }
    EXPECT_NE(std::string::npos, err_.str().find("nothing imported"));
  }
}

// As F9 on the calculation box, an employee with a 2020-or-later W-4 cannot
// be paid without the W-4 tables: the row is a problem like any other.
TEST_F(HoursImportTest, A2020W4WithoutItsTablesRefusesTheFile) {
  fs::remove(dir_ / "KELB3.FT2");
  const auto before = FolderBytes(dir_);
  EXPECT_EQ(1, Import("EmployeeNo,CommissionPay\n10001,\n10003,250\n"));
  EXPECT_EQ(std::vector<std::string>{}, ChangedFiles(before, FolderBytes(dir_), "hours.csv"));
  EXPECT_NE(std::string::npos,
            err_.str().find(std::string("line 3: employee 10003: ") + payroll::kNoW4TablesMessage))
      << err_.str();
}

TEST_F(HoursImportTest, RefusedWhileAPassIsInterrupted) {
  WriteBytes(dir_ / "DEMO.PST", "Add & post\r\n06/14/19\r\n");
  const auto before = FolderBytes(dir_);
  EXPECT_EQ(1, Import("EmployeeNo,RegularHours\n10001,40\n"));
  EXPECT_EQ(std::vector<std::string>{}, ChangedFiles(before, FolderBytes(dir_), "hours.csv"));
  EXPECT_NE(std::string::npos,
            err_.str().find("the last Prepare or Add & post of DEMO was interrupted"))
      << err_.str();
}

// An import cut short is put back whole like a Prepare, and leaves the
// Prepare and Add & post markers as they were (it has none of its own).
TEST_F(HoursImportTest, AnInterruptedImportIsPutBackWithoutTouchingTheOtherMarkers) {
  platform::UseTestBackend({platform::kKeyEnter});
  const std::string before = *Bytes(dir_ / "DEMO.DAT");
  WriteBytes(dir_ / "DEMO.MPD", "06/07/19\r\n");
  {
    store::DataFile data;
    store::OpenFile(data, "DEMO.DAT", payroll::kEmployeeRecordLength);
    payroll::GuardedPass pass("DEMO", payroll::PassKind::kHoursImport, kDate, data);
    EXPECT_EQ("Hours import\r\n06/14/19\r\n", Bytes(dir_ / "DEMO.PST"));
    EmployeeRecord record{};
    store::GetRec(data, 1, &record);
    record.RegularHours.Current = 99.0;
    store::PutRec(data, 1, &record);
    store::CloseFile(data);  // the program stops here
  }
  EXPECT_TRUE(payroll::RecoverInterruptedPass("DEMO"));
  EXPECT_TRUE(before == Bytes(dir_ / "DEMO.DAT")) << "the data file as it was";
  EXPECT_EQ("06/07/19\r\n", Bytes(dir_ / "DEMO.MPD"));
  EXPECT_FALSE(fs::exists(dir_ / "DEMO.PST"));
  EXPECT_FALSE(fs::exists(dir_ / "DEMO.PSD"));
  EXPECT_FALSE(fs::exists(dir_ / "DEMO.PS2"));
}

TEST(CsvReader, ReadsQuotedFieldsLineEndsAndReportsBrokenQuotes) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"a,b\n\n1,\n", {{"a", "b"}, {"1", ""}}, {1, 3}},
      {"\"x,\"\"y\"\"\",\"two\nlines\"\n3,4", {{"x,\"y\"", "two\nlines"}, {"3", "4"}}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<kfiles::CsvRow> rows;
    std::string error;
    ASSERT_TRUE(kfiles::ParseCsv(c.text, rows, error)) << error;
    ASSERT_EQ(c.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(c.rows[i], rows[i].cells);
      EXPECT_EQ(c.lines[i], rows[i].line);
    }
  }
  for (const char* broken : {"a,\"b\n", "a,b\"c\n", "\"a\"b,c\n"}) {
    std::vector<kfiles::CsvRow> rows;
    std::string error;
    EXPECT_FALSE(kfiles::ParseCsv(broken, rows, error)) << broken;
  }
}

}  // namespace
}  // namespace kfiles_test
