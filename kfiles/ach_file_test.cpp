#include "kfiles/ach_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "kfiles/hours_import.h"
#include "kfiles/test_company.h"
#include "kfiles/text_fields.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"

namespace kfiles_test {
namespace {

using kfiles::AccountNumberValid;
using kfiles::AchRequest;
using kfiles::HoursImportRequest;
using kfiles::RoutingNumberValid;
using kfiles::TrimBlanks;
using payroll::DepositAccount;
using payroll::EmployeeCompanion;

constexpr char kBank[] = "121000358";  // routing numbers with right check digits
constexpr char kOther[] = "021000021";
constexpr char kThird[] = "011000015";

// A NACHA file read back by position (1-based, as the rules number them),
// independently of the writer.
struct AchEntry {
  std::string transaction_code, rdfi, check_digit, account, id, name, trace;
  std::int64_t cents = 0;
};
struct AchFile {
  std::vector<std::string> records;
  std::vector<AchEntry> entries;
  std::string header, batch_header, batch_control, file_control;
  int filler = 0;
};

std::string Field(const std::string& record, int from, int to) {
  return record.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}
std::int64_t Number(const std::string& record, int from, int to) {
  return std::stoll(Field(record, from, to));
}

AchFile ParseAch(const std::string& bytes) {
  AchFile file;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) file.records.push_back(line);
  for (const std::string& record : file.records) {
    EXPECT_EQ(94u, record.size()) << record;
    if (record.size() != 94) continue;
    switch (record[0]) {
      case '1':
        file.header = record;
        break;
      case '5':
        file.batch_header = record;
        break;
      case '6':
        file.entries.push_back(AchEntry{Field(record, 2, 3), Field(record, 4, 11),
                                        Field(record, 12, 12), Field(record, 13, 29),
                                        Field(record, 40, 54), Field(record, 55, 76),
                                        Field(record, 80, 94), Number(record, 30, 39)});
        break;
      case '8':
        file.batch_control = record;
        break;
      case '9':
        if (record == std::string(94, '9')) {
          ++file.filler;
        } else {
          file.file_control = record;
        }
        break;
      default:
        ADD_FAILURE() << "record type " << record[0];
    }
  }
  return file;
}

void SetAccount(DepositAccount& account, const char* routing, const char* number, char type,
                char kind, double amount = 0) {
  account.Routing = routing;
  account.Account = number;
  account.AccountType = std::string(1, type);
  account.AmountKind = std::string(1, kind);
  account.Amount = amount;
}

class AchFileTest : public DemoCompanyTest {
 protected:
  void SetUp() override {
    DemoCompanyTest::SetUp();
    // The period: four employees paid through the hours import.
    HoursImportRequest import;
    import.work_file = "DEMO";
    import.csv_path = (dir_ / "hours.csv").string();
    import.federal_table = "KELB3.FTX";
    import.working_date = "06/14/19";
    WriteBytes(import.csv_path, "EmployeeNo,RegularHours\n10001,80\n10002,\n10004,72.5\n10005,\n");
    std::ostringstream out, err;
    ASSERT_EQ(0, kfiles::ImportHours(import, out, err)) << err.str();

    payroll::FederalTaxTable federal{};
    ASSERT_TRUE(payroll::LoadFederalTable("KELB3.FTX", federal));
    ASSERT_NE(payroll::CompanionFile::kFailed, payroll::EnsureEmployeeCompanion("DEMO", federal));
    payroll::EmployerCompanion employer{};
    payroll::LoadEmployerCompanion("DEMO", employer);
    employer.ImmediateDestination = kBank;
    employer.ImmediateDestinationName = "Pacific Coast Bank";
    employer.ImmediateOrigin = "1943217865";
    employer.ImmediateOriginName = "Harbor Supply Co";
    employer.CompanyName = "Harbor Supply";
    employer.CompanyIdentification = "1943217865";
    ASSERT_TRUE(payroll::SaveEmployerCompanion("DEMO", employer));

    SetAccounts("10001", [](EmployeeCompanion& c) {
      SetAccount(c.Deposit[0], kOther, "123456789", 'C', 'R');
    });
    SetAccounts("10002", [](EmployeeCompanion& c) {
      SetAccount(c.Deposit[0], kThird, "SAV-0042", 'S', 'A', 500.00);
      SetAccount(c.Deposit[1], kOther, "77001234", 'C', 'R');
    });
    // 10004 has no account; 10005 has an amount and no "rest" account.
    SetAccounts("10005", [](EmployeeCompanion& c) {
      SetAccount(c.Deposit[0], kBank, "5550001", 'C', 'A', 100.00);
    });
  }

 public:
  fs::path Dir() const { return dir_; }

  template <typename Set>
  void SetAccounts(const std::string& code, Set set) {
    store::DataFile companions;
    ASSERT_TRUE(payroll::OpenEmployeeCompanion(companions, "DEMO"));
    std::int32_t record_number = 0;
    for (const payroll::EmployeeRecord& record : payroll::ReadEverySlot("DEMO")) {
      ++record_number;
      if (record.EmployeeNo.str() != code) continue;
      EmployeeCompanion companion{};
      ASSERT_TRUE(payroll::ReadEmployeeCompanion(companions, record_number, code, companion));
      set(companion);
      payroll::WriteEmployeeCompanion(companions, record_number, companion);
    }
    store::CloseFile(companions);
  }

 protected:
  std::int64_t NetCents(const std::string& code) {
    for (const payroll::EmployeeRecord& record : payroll::ReadEverySlot("DEMO")) {
      if (record.EmployeeNo.str() == code) return std::llround(double(record.NetPay.Current) * 100);
    }
    ADD_FAILURE() << code;
    return 0;
  }

  int Write(const std::string& name = "pay.ach", const std::string& date = "190617") {
    AchRequest request;
    request.work_file = "DEMO";
    request.out_path = (dir_ / name).string();
    request.effective_date = date;
    request.created_date = "190614";
    request.created_time = "0930";
    out_.str("");
    err_.str("");
    return kfiles::WriteAchFile(request, out_, err_);
  }

  std::ostringstream out_, err_;
};

TEST_F(AchFileTest, TheFileReadsBackWithTheNetPaySplitAsTheAccountsSay) {
  ASSERT_EQ(0, Write()) << err_.str();
  struct stat info {};
  ASSERT_EQ(0, ::stat((dir_ / "pay.ach").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  const AchFile file = ParseAch(*Bytes(dir_ / "pay.ach"));

  // Blocking: whole blocks of ten, filled with records of nines.
  EXPECT_EQ(0u, file.records.size() % 10);
  EXPECT_EQ(file.records.size(), 1 + 1 + file.entries.size() + 1 + 1 + file.filler);
  EXPECT_EQ("101", Field(file.header, 1, 3));
  EXPECT_EQ(std::string(" ") + kBank, Field(file.header, 4, 13));
  EXPECT_EQ("1943217865", Field(file.header, 14, 23));
  EXPECT_EQ("1906140930A094101", Field(file.header, 24, 40));
  EXPECT_EQ("PACIFIC COAST BANK     ", Field(file.header, 41, 63));
  EXPECT_EQ("5220HARBOR SUPPLY   ", Field(file.batch_header, 1, 20));
  EXPECT_EQ("1943217865PPDPAYROLL   ", Field(file.batch_header, 41, 63));
  EXPECT_EQ("190617", Field(file.batch_header, 70, 75));
  EXPECT_EQ("12100035", Field(file.batch_header, 80, 87)) << "the originating bank";
  EXPECT_EQ("0000001", Field(file.batch_header, 88, 94));

  // Entries: credits to checking (22) or savings (32), per employee the net
  // pay exactly, traces in order.
  std::map<std::string, std::int64_t> per_employee;
  std::int64_t hash = 0, credits = 0;
  int sequence = 0;
  for (const AchEntry& entry : file.entries) {
    EXPECT_TRUE(entry.transaction_code == "22" || entry.transaction_code == "32");
    EXPECT_TRUE(RoutingNumberValid(entry.rdfi + entry.check_digit));
    const std::string number = std::to_string(++sequence);
    EXPECT_EQ("12100035" + std::string(7 - number.size(), '0') + number, entry.trace);
    per_employee[TrimBlanks(entry.id)] += entry.cents;
    hash += std::stoll(entry.rdfi);
    credits += entry.cents;
  }
  ASSERT_EQ(4u, file.entries.size());
  EXPECT_EQ("32", file.entries[1].transaction_code);
  EXPECT_EQ("SAV-0042         ", file.entries[1].account);
  EXPECT_EQ(50000, file.entries[1].cents);
  EXPECT_EQ("JAMES CARTER          ", file.entries[1].name);
  EXPECT_EQ(NetCents("10001"), per_employee["10001"]);
  EXPECT_EQ(NetCents("10002"), per_employee["10002"]);
  EXPECT_EQ(10000, per_employee["10005"]);
  EXPECT_EQ(0u, per_employee.count("10004"));

  // Batch and file control: counts, entry hash, no debits, the credits.
  EXPECT_EQ("8220", Field(file.batch_control, 1, 4));
  EXPECT_EQ(4, Number(file.batch_control, 5, 10));
  EXPECT_EQ(hash % 10000000000, Number(file.batch_control, 11, 20));
  EXPECT_EQ(0, Number(file.batch_control, 21, 32));
  EXPECT_EQ(credits, Number(file.batch_control, 33, 44));
  EXPECT_EQ("1943217865", Field(file.batch_control, 45, 54));
  EXPECT_EQ(1, Number(file.file_control, 2, 7));
  EXPECT_EQ(static_cast<std::int64_t>(file.records.size() / 10), Number(file.file_control, 8, 13));
  EXPECT_EQ(4, Number(file.file_control, 14, 21));
  EXPECT_EQ(hash % 10000000000, Number(file.file_control, 22, 31));
  EXPECT_EQ(0, Number(file.file_control, 32, 43));
  EXPECT_EQ(credits, Number(file.file_control, 44, 55));

  // Who is paid by cheque, and how much.
  char rest[32];
  std::snprintf(rest, sizeof rest, "%.2f", (NetCents("10005") - 10000) / 100.0);
  EXPECT_NE(std::string::npos, err_.str().find("pay by cheque: 10004 ROBERT SMITH")) << err_.str();
  EXPECT_NE(std::string::npos, err_.str().find(std::string("10005 SUSAN PARK ") + rest));

  // Never written over.
  const std::string written = *Bytes(dir_ / "pay.ach");
  EXPECT_EQ(1, Write());
  EXPECT_NE(std::string::npos, err_.str().find("never written over"));
  EXPECT_TRUE(written == *Bytes(dir_ / "pay.ach"));
}

TEST_F(AchFileTest, AFileThatCannotBePaidIsRefusedAndNothingWritten) {
  struct Case {
    const char* what;
    std::function<void(AchFileTest&)> setup;
    std::string date;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"split beyond the net pay",
       [](AchFileTest& t) {
         t.SetAccounts("10004", [](EmployeeCompanion& c) {
           SetAccount(c.Deposit[0], kBank, "1", 'C', 'A', 99999.00);
         });
       },
       "190617",
       "employee 10004 (ROBERT SMITH): the accounts' amounts (99999.00) exceed the net pay"},
      {"routing check digit",
       [](AchFileTest& t) {
         t.SetAccounts("10004", [](EmployeeCompanion& c) {
           SetAccount(c.Deposit[0], "121000359", "1", 'C', 'R');
         });
       },
       "190617", "account 1 has a routing number that is not nine digits"},
      {"two rest accounts",
       [](AchFileTest& t) {
         t.SetAccounts("10004", [](EmployeeCompanion& c) {
           SetAccount(c.Deposit[0], kBank, "1", 'C', 'R');
           SetAccount(c.Deposit[1], kBank, "2", 'S', 'R');
         });
       },
       "190617", "both accounts take the rest"},
      {"uncalculated pay",
       [](AchFileTest&) { ASSERT_EQ(0, payroll::MarkUncalculated("DEMO", "10001", true)); },
       "190617", "employee 10001 (MARIA LOPEZ) has pay that was not calculated"},
      {"no originator",
       [](AchFileTest&) {
         ASSERT_TRUE(payroll::SaveEmployerCompanion("DEMO", payroll::EmployerCompanion{}));
       },
       "190617", "the originator's bank (immediate destination) is not a routing number"},
      {"effective date", [](AchFileTest&) {}, "190231", "the effective date 190231 is not a date"},
      {"interrupted pass",
       [](AchFileTest& t) { WriteBytes(t.Dir() / "DEMO.PST", "Prepare\r\n06/14/19\r\n"); },
       "190617", "was interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.setup(*this);
    EXPECT_EQ(1, Write("pay.ach", c.date));
    EXPECT_FALSE(fs::exists(dir_ / "pay.ach"));
    EXPECT_NE(std::string::npos, err_.str().find(c.message)) << err_.str();
  }
}

TEST(AchRules, RoutingAndAccountNumbers) {
  for (const char* good : {"121000358", "021000021", "011000015"})
    EXPECT_TRUE(RoutingNumberValid(good)) << good;
  for (const char* bad : {"121000357", "12100035", "1210003580", "12100035x", ""}) {
    EXPECT_FALSE(RoutingNumberValid(bad)) << bad;
  }
  for (const char* good : {"1", "12345678901234567", "SAV-0042", "12 34"})
    EXPECT_TRUE(AccountNumberValid(good)) << good;
  for (const char* bad : {"", "123456789012345678", "12/34", " 12"})
    EXPECT_FALSE(AccountNumberValid(bad)) << bad;
}

}  // namespace
}  // namespace kfiles_test
