#include "kfiles/efw2_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "kfiles/csv_reader.h"
#include "kfiles/test_company.h"
#include "kfiles/text_fields.h"
#include "payroll_data/employee_details.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "reports/batch.h"

namespace kfiles_test {
namespace {

using kfiles::TrimBlanks;
using kfiles::Upper;
using payroll::EmployeeRecord;

constexpr char kYearEnd[] = "12/31/19";

std::string Field(const std::string& record, int from, int to) {
  return record.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}
std::int64_t Number(const std::string& record, int from, int to) {
  const std::string digits = Field(record, from, to);
  EXPECT_EQ(std::string::npos, digits.find_first_not_of("0123456789")) << from << "-" << to;
  return std::stoll(digits);
}

// "1234.56" -> 123456
std::int64_t CsvCents(const std::string& text) {
  const std::size_t point = text.find('.');
  return std::stoll(text.substr(0, point)) * 100 + std::stoll(text.substr(point + 1));
}

class Efw2FileTest : public DemoCompanyTest {
 public:
  fs::path Dir() const { return dir_; }

  void SetUp() override {
    DemoCompanyTest::SetUp();
    // Three employees with a year of figures, one of them above the social
    // security wage base.
    Change("10001", [](EmployeeRecord& e) {
      payroll::SetSocialSecurityNumber(e, "521-31-4401");
      payroll::SetAddress(e, {"17 Elm Street", "Oakland", "CA", "94607"});
      e.RegularPay.YTD = 41250.00;
      e.ReportedTips.YTD = 1234.56;
      e.FedTax.YTD = 3811.22;
      e.FicaTax.YTD = 2634.04;
      e.MedicareTax.YTD = 616.03;
      e.StateTax.YTD = 1022.10;
      e.SdiTax.YTD = 424.85;
    });
    Change("10002", [](EmployeeRecord& e) {
      payroll::SetSocialSecurityNumber(e, "234567890");
      payroll::SetAddress(e, {"2 Bay View Road", "Alameda", "ca", "94501-1234"});
      e.RegularPay.YTD = 240000.00;
      e.BonusPay.YTD = 5000.00;
      e.FedTax.YTD = 27100.00;
      e.FicaTax.YTD = 8239.80;
      e.MedicareTax.YTD = 2102.50;
      e.StateTax.YTD = 9800.00;
    });
    Change("10003", [](EmployeeRecord& e) {
      payroll::SetSocialSecurityNumber(e, "345 67 8901");
      payroll::SetAddress(e, {"88 Grand Ave", "Berkeley", "CA", "94704"});
      e.CommissionPay.YTD = 12000.00;
      e.FedTax.YTD = 900.00;
      e.FicaTax.YTD = 744.00;
      e.MedicareTax.YTD = 174.00;
    });
    payroll::EmployerCompanion submitter{};
    payroll::LoadEmployerCompanion("DEMO", submitter);
    submitter.ContactName = "Pat Rivera";
    submitter.ContactPhone = "5105550100";
    submitter.ContactEmail = "payroll@harbor.example";
    ASSERT_TRUE(payroll::SaveEmployerCompanion("DEMO", submitter));
  }

  // Changes an employee's record; its wages as taxed (W.DA2) follow the
  // year's figures, as the calculation and posting would have kept them.
  template <typename Set>
  void Change(const std::string& code, Set set) {
    payroll::FederalTaxTable federal{};
    ASSERT_TRUE(payroll::LoadFederalTable("KELB3.FTX", federal));
    store::DataFile data;
    store::DataFile companions;
    store::OpenFile(data, "DEMO.DAT", payroll::kEmployeeRecordLength);
    ASSERT_TRUE(store::StoreOk);
    ASSERT_TRUE(payroll::OpenEmployeeCompanion(companions, "DEMO"));
    payroll::ScanEmployees(data, [&](std::int32_t number, EmployeeRecord& record) {
      if (record.EmployeeNo.str() != code) return;
      set(record);
      store::PutRec(data, number, &record);
      payroll::EmployeeCompanion companion = payroll::NewEmployeeCompanion(code);
      payroll::ReadEmployeeCompanion(companions, number, code, companion);
      payroll::DeriveCompanionTotals(record, federal, companion);
      payroll::WriteEmployeeCompanion(companions, number, companion);
    });
    store::CloseFile(companions);
    store::CloseFile(data);
  }

  void ChangeEmployer(const std::function<void(payroll::EmployerRecord&)>& set) {
    payroll::EmployerRecord employer{};
    ASSERT_TRUE(payroll::LoadEmployerRecord("DEMO.EMR", employer));
    set(employer);
    ASSERT_TRUE(
        payroll::WriteSingleRecordFile("DEMO.EMR", &employer, payroll::kEmployerRecordLength));
  }

 protected:
  int Write(const std::string& ein = "943217865", const std::string& user = "HARB0001") {
    kfiles::Efw2Request request;
    request.work_file = "DEMO";
    request.out_path = (dir_ / "W2REPORT").string();
    request.federal_table = "KELB3.FTX";
    request.working_date = kYearEnd;
    request.submitter_ein = ein;
    request.user_id = user;
    out_.str("");
    err_.str("");
    return kfiles::WriteEfw2File(request, out_, err_);
  }

  std::ostringstream out_, err_;
};

TEST_F(Efw2FileTest, EveryRecordReadsBackFieldByFieldAndMatchesTheW2Report) {
  ASSERT_EQ(0, Write()) << err_.str();
  struct stat info {};
  ASSERT_EQ(0, ::stat((dir_ / "W2REPORT").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  const std::string bytes = *Bytes(dir_ / "W2REPORT");
  std::vector<std::string> records;
  for (std::size_t at = 0; at < bytes.size(); at += 514) {
    ASSERT_LE(at + 514, bytes.size()) << "a short last record";
    EXPECT_EQ("\r\n", bytes.substr(at + 512, 2));
    records.push_back(bytes.substr(at, 512));
  }
  std::string kinds;
  for (const std::string& record : records) kinds += Field(record, 1, 2) + " ";
  EXPECT_EQ("RA RE RW RS RW RS RW RS RT RF ", kinds);

  const std::string& ra = records[0];
  EXPECT_EQ("943217865", Field(ra, 3, 11));
  EXPECT_EQ("HARB0001", Field(ra, 12, 19));
  EXPECT_EQ("0", Field(ra, 29, 29));
  EXPECT_EQ("98", Field(ra, 36, 37));
  EXPECT_EQ("HARBOR HARDWARE & SUPPLY CO.", TrimBlanks(Field(ra, 38, 94)));
  EXPECT_EQ("1250 HARBOR BOULEVARD", TrimBlanks(Field(ra, 117, 138)));
  EXPECT_EQ("OAKLAND", TrimBlanks(Field(ra, 139, 160)));
  EXPECT_EQ("CA946070000", Field(ra, 161, 167) + "0000") << "ZIP without extension";
  EXPECT_EQ("    ", Field(ra, 168, 171));
  EXPECT_EQ("HARBOR HARDWARE & SUPPLY CO.", TrimBlanks(Field(ra, 217, 273)));
  EXPECT_EQ("PAT RIVERA", TrimBlanks(Field(ra, 396, 422)));
  EXPECT_EQ("5105550100", TrimBlanks(Field(ra, 423, 437)));
  EXPECT_EQ("payroll@harbor.example", TrimBlanks(Field(ra, 446, 485)));
  EXPECT_EQ("L", Field(ra, 500, 500));

  const std::string& re = records[1];
  EXPECT_EQ("2019", Field(re, 3, 6));
  EXPECT_EQ("940000001", Field(re, 8, 16));
  EXPECT_EQ("HARBOR HARDWARE & SUPPLY CO.", TrimBlanks(Field(re, 40, 96)));
  EXPECT_EQ("1250 HARBOR BOULEVARD", TrimBlanks(Field(re, 119, 140)));
  EXPECT_EQ("CA94607", Field(re, 163, 169));
  EXPECT_EQ("N", Field(re, 174, 174));
  EXPECT_EQ("R", Field(re, 219, 219));

  // The W-2 report's CSV, by employee.
  reports::BatchRequest report;
  report.report = reports::ReportKind::kWageStatements;
  report.format = reports::Format::kCsv;
  report.work_file = "DEMO";
  report.output = (dir_ / "w2.csv").string();
  std::ostringstream report_out, report_err;
  ASSERT_EQ(0, reports::RunBatch(report, kYearEnd, "KELB3.FTX", report_out, report_err))
      << report_err.str();
  std::vector<kfiles::CsvRow> rows;
  std::string error;
  ASSERT_TRUE(kfiles::ParseCsv(*Bytes(dir_ / "w2.csv"), rows, error)) << error;
  std::map<std::string, std::map<std::string, std::string>> csv;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[0].cells.size(); ++c) {
      csv[rows[r].cells[0]][rows[0].cells[c]] = rows[r].cells[c];
    }
  }
  const std::vector<std::pair<const char*, std::pair<int, int>>> boxes = {
      {"Box1Wages", {188, 198}},
      {"Box2FederalTax", {199, 209}},
      {"Box3SocialSecurityWages", {210, 220}},
      {"Box4SocialSecurityTax", {221, 231}},
      {"Box5MedicareWages", {232, 242}},
      {"Box6MedicareTax", {243, 253}},
      {"Box7SocialSecurityTips", {254, 264}}};
  const std::vector<std::pair<std::string, std::string>> people = {
      {"10001", "521314401"}, {"10002", "234567890"}, {"10003", "345678901"}};
  std::map<std::string, std::int64_t> sums;
  for (std::size_t i = 0; i < people.size(); ++i) {
    const std::string& rw = records[2 + 2 * i];
    const std::string& rs = records[3 + 2 * i];
    const auto& row = csv.at(people[i].first);
    SCOPED_TRACE(people[i].first);
    EXPECT_EQ(people[i].second, Field(rw, 3, 11));
    EXPECT_EQ(Upper(row.at("FirstName")), TrimBlanks(Field(rw, 12, 26)));
    EXPECT_EQ(Upper(row.at("LastName")), TrimBlanks(Field(rw, 42, 61)));
    for (const auto& [column, at] : boxes) {
      EXPECT_EQ(CsvCents(row.at(column)), Number(rw, at.first, at.second)) << column;
      sums[column] += Number(rw, at.first, at.second);
    }
    // Box 12 code D where the report has it; amounts that do not apply are zeros.
    const auto code_d = row.find("Box12D");
    EXPECT_EQ(code_d == row.end() ? 0 : CsvCents(code_d->second), Number(rw, 287, 297));
    sums["Box12D"] += Number(rw, 287, 297);
    EXPECT_EQ(0, Number(rw, 298, 308));
    EXPECT_EQ("06", Field(rs, 3, 4));
    EXPECT_EQ(people[i].second, Field(rs, 10, 18));
    EXPECT_EQ("06", Field(rs, 274, 275));
    EXPECT_EQ(CsvCents(row.at("StateWages")), Number(rs, 276, 286));
    EXPECT_EQ(CsvCents(row.at("StateTax")), Number(rs, 287, 296));
  }
  EXPECT_EQ("2 BAY VIEW ROAD", TrimBlanks(Field(records[4], 88, 109)));
  EXPECT_EQ("ALAMEDA", TrimBlanks(Field(records[4], 110, 131)));
  EXPECT_EQ("CA945011234", Field(records[4], 132, 142));
  payroll::FederalTaxTable federal{};
  ASSERT_TRUE(payroll::LoadFederalTable("KELB3.FTX", federal));
  EXPECT_EQ(std::llround(double(federal.FicaWageBase) * 100), Number(records[4], 210, 220))
      << "capped at the wage base";

  const std::string& rt = records[8];
  EXPECT_EQ(3, Number(rt, 3, 9));
  const std::vector<std::pair<const char*, std::pair<int, int>>> totals = {
      {"Box1Wages", {10, 24}},
      {"Box2FederalTax", {25, 39}},
      {"Box3SocialSecurityWages", {40, 54}},
      {"Box4SocialSecurityTax", {55, 69}},
      {"Box5MedicareWages", {70, 84}},
      {"Box6MedicareTax", {85, 99}},
      {"Box7SocialSecurityTips", {100, 114}}};
  for (const auto& [column, at] : totals) {
    EXPECT_EQ(sums[column], Number(rt, at.first, at.second)) << column;
    EXPECT_EQ(CsvCents(csv.at("TOTAL").at(column)), Number(rt, at.first, at.second)) << column;
  }
  EXPECT_EQ(sums["Box12D"], Number(rt, 145, 159));
  EXPECT_EQ(3, Number(records[9], 8, 16));
  EXPECT_EQ(std::string(496, ' '), Field(records[9], 17, 512));
  fs::remove(dir_ / "w2.csv");

  EXPECT_EQ(1, Write()) << "never written over";
  EXPECT_NE(std::string::npos, err_.str().find("never written over"));
}

TEST_F(Efw2FileTest, MissingIdentificationOrAddressIsRefusedWithTheWholeList) {
  struct Case {
    const char* what;
    std::function<void(Efw2FileTest&)> setup;
    std::vector<const char*> problems;
  };
  const std::vector<Case> cases = {
      {"bad social security numbers",
       [](Efw2FileTest& t) {
         t.Change("10001",
                  [](EmployeeRecord& e) { payroll::SetSocialSecurityNumber(e, "000-12-3456"); });
         t.Change("10002", [](EmployeeRecord& e) { payroll::SetSocialSecurityNumber(e, ""); });
       },
       {"employee 10001 (Maria Lopez) has no valid social security number",
        "employee 10002 (James Carter) has no valid social security number"}},
      {"no address",
       [](Efw2FileTest& t) {
         t.Change("10003", [](EmployeeRecord& e) {
           payroll::SetAddress(e, {"", "Berkeley", "CA", "94704"});
         });
         t.Change("10001", [](EmployeeRecord& e) {
           payroll::SetAddress(e, {"1 A St", "Oakland", "CA", "946"});
         });
       },
       {"employee 10003 (Linda Nguyen)'s address has no street address",
        "employee 10001 (Maria Lopez)'s address has no ZIP code"}},
      {"no employer number",
       [](Efw2FileTest& t) {
         t.ChangeEmployer([](payroll::EmployerRecord& e) { e.FederalTaxId = ""; });
       },
       {"the employer's federal tax I.D. number is not nine digits"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.setup(*this);
    EXPECT_EQ(1, Write());
    EXPECT_FALSE(fs::exists(dir_ / "W2REPORT"));
    for (const char* problem : c.problems) {
      EXPECT_NE(std::string::npos, err_.str().find(problem)) << err_.str();
    }
  }
  TearDown();
  SetUp();
  EXPECT_EQ(1, Write("12345", "SHORT"));
  EXPECT_NE(std::string::npos, err_.str().find("the submitter's EIN is not nine digits"));
  EXPECT_NE(std::string::npos, err_.str().find("the BSO user ID is not eight characters"));
}

TEST(SocialSecurityNumbers, TheFormatRules) {
  const std::vector<std::pair<const char*, const char*>> cases = {{"521-31-4401", "521314401"},
                                                                  {"521314401", "521314401"},
                                                                  {"521 31 4401", "521314401"},
                                                                  {"000-45-6789", ""},
                                                                  {"666-45-6789", ""},
                                                                  {"912-45-6789", ""},
                                                                  {"523-00-6789", ""},
                                                                  {"523-45-0000", ""},
                                                                  {"123-45-6789", ""},
                                                                  {"111-11-1111", ""},
                                                                  {"12-345-678", ""},
                                                                  {"523-45-678X", ""},
                                                                  {"", ""}};
  for (const auto& [typed, digits] : cases)
    EXPECT_EQ(digits, kfiles::SocialSecurityDigits(typed)) << typed;
}

}  // namespace
}  // namespace kfiles_test
