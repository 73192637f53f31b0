#include "data_edit/year_end.h"

#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "common/screen/test_keys.h"
#include "common/store/index_check.h"
#include "data_edit/edit_test_fixture.h"
#include "data_edit/editors.h"
#include "data_edit/employee_layout.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"

namespace data_edit {
namespace {

using screen::testing::Keys;

int UsedRecordsAfter(payroll::EmployeeFiles& files) { return store::UsedRecCount(files.data); }

// The demo company with every total of every employee set, so zeroing shows.
class YearEndTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    std::string error;
    ASSERT_TRUE(payroll::MakeDemoCompany("ACME", "KELB3.FTX", error)) << error;
    Touch("ACME.MPD", "06/01/93\r\n");
    std::vector<payroll::EmployeeRecord> employees = payroll::ReadEverySlot("ACME");
    ASSERT_GE(employees.size(), 3u);
    double amount = 1.25;
    for (payroll::EmployeeRecord& record : employees) {
      auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
      // Every real from RegularHours to the end of VacationPay gets a value.
      for (std::size_t at = 187; at + 6 <= 841; at += 6) {
        if (at >= 283 && at < 307) continue;  // flags and counts
        if (at >= 427 && at < 433) continue;  // the editor block
        if (at >= 457 && at < 469) continue;  // additional withholding
        store::EncodeReal(amount += 1.0, bytes + at);
      }
      SetAllocatedTips(record, 99.0);
    }
    ASSERT_TRUE(payroll::WriteEmployeeFiles("ACME", employees));
    // The recorded taxable wages too.
    store::DataFile companions;
    ASSERT_TRUE(payroll::OpenEmployeeCompanion(companions, "ACME"));
    for (std::int32_t n = 1; n < store::FileRecCount(companions); ++n) {
      payroll::EmployeeCompanion c;
      store::GetRec(companions, n, &c);
      for (auto field : payroll::kCompanionTotals) c.*field = {5.0, 6.0, 7.0, 8.0};
      store::PutRec(companions, n, &c);
    }
    store::CloseFile(companions);
    before_ = payroll::ReadEverySlot("ACME");
    for (const std::string& name : CompanyFiles("ACME")) contents_[name] = Contents(name);
  }

  std::vector<payroll::EmployeeRecord> before_;
  std::map<std::string, std::string> contents_;
};

TEST_F(YearEndTest, RemovesTheUEmployeesAndZeroesEveryToDateTotal) {
  const ReworkResult result = ReworkEmployees("ACME");
  ASSERT_TRUE(result.done);
  const std::vector<payroll::EmployeeRecord> after = payroll::ReadEverySlot("ACME");
  ASSERT_EQ(before_.size(), after.size());

  payroll::EmployeeFiles files;
  ASSERT_TRUE(payroll::OpenEmployeeFiles(files, "ACME"));
  int removed = 0;
  for (std::size_t i = 0; i < before_.size(); ++i) {
    const payroll::EmployeeRecord& old_record = before_[i];
    const std::int32_t record_number = static_cast<std::int32_t>(i + 1);
    std::int32_t found = 0;
    const bool by_code = payroll::FindByCode(files, old_record.EmployeeNo.str(), found);
    std::string name_key = payroll::NameKey(old_record);
    std::int32_t by_name_record = record_number;
    store::FindKey(files.name_index, by_name_record, name_key);
    const bool by_name = store::StoreOk;
    if (payroll::FlagIs(old_record.PayType, 'U')) {
      ++removed;
      EXPECT_NE(0, std::int16_t(after[i].Status)) << "slot " << record_number << " is not free";
      EXPECT_FALSE(by_code);
      EXPECT_FALSE(by_name);
      continue;
    }
    // Current figures and standing data stay; the to-date totals are zero.
    payroll::EmployeeRecord expected = old_record;
    ZeroTotals(expected);
    EXPECT_EQ(0, std::memcmp(&expected, &after[i], sizeof expected)) << "slot " << record_number;
    EXPECT_EQ(0.0, double(after[i].NetPay.YTD));
    EXPECT_EQ(0.0, double(after[i].DeductionsQTD[2]));
    EXPECT_NE(0.0, double(after[i].NetPay.Current));
    EXPECT_TRUE(by_code);
    EXPECT_EQ(record_number, found);
    EXPECT_TRUE(by_name);
  }
  EXPECT_EQ(UsedRecordsAfter(files), result.kept);
  payroll::CloseEmployeeFiles(files);

  // The companions: a removed employee's emptied, the others' recorded
  // wages zeroed to date, their W-4s and Current kept.
  store::DataFile companions;
  ASSERT_TRUE(payroll::OpenEmployeeCompanionReadOnly(companions, "ACME"));
  for (std::size_t i = 0; i < before_.size(); ++i) {
    SCOPED_TRACE(i + 1);
    payroll::EmployeeCompanion c;
    const bool found = payroll::ReadEmployeeCompanion(companions, static_cast<std::int32_t>(i + 1),
                                                      before_[i].EmployeeNo.str(), c);
    if (payroll::FlagIs(before_[i].PayType, 'U')) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(payroll::IsFrom2020(payroll::DemoEmployeeCompanions()[i]), payroll::IsFrom2020(c));
    for (auto field : payroll::kCompanionTotals) {
      EXPECT_EQ(5.0, double((c.*field).Current));
      EXPECT_EQ(0.0, double((c.*field).MTD) + double((c.*field).QTD) + double((c.*field).YTD));
    }
  }
  store::CloseFile(companions);
  EXPECT_GE(removed, 1);
  EXPECT_EQ(removed, result.removed);
  EXPECT_TRUE(store::CheckIndexFile("ACME.IXC", 5, false).problems.empty());
  EXPECT_TRUE(store::CheckIndexFile("ACME.IXN", 25, true).problems.empty());
}

// A rework killed at any step leaves, once the next program has opened the
// company, either the files as they were or the wholly reworked ones, with
// sound indexes and nothing left beside them; a rework run again then
// works.
TEST_F(YearEndTest, ReworkKilledAtEveryStepLeavesOneWholeSet) {
  ASSERT_TRUE(ReworkEmployees("ACME").done);
  std::map<std::string, std::string> reworked;
  for (const std::string& name : CompanyFiles("ACME")) reworked[name] = Contents(name);
  const auto everything = [&] {
    std::map<std::string, std::string> all;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.is_regular_file()) all[entry.path().filename().string()] = Contents(entry.path().filename());
    }
    return all;
  };
  const std::map<std::string, std::string> others = [&] {
    std::map<std::string, std::string> all = everything();
    for (const auto& [name, bytes] : contents_) all.erase(name);
    return all;
  }();
  const auto with_others = [&](std::map<std::string, std::string> company) {
    company.insert(others.begin(), others.end());
    return company;
  };
  for (int stop = 0;; ++stop) {
    SCOPED_TRACE(stop);
    for (const auto& [name, bytes] : contents_) Touch(name, bytes);
    common::ReplaceHooks hooks;
    hooks.stop_after_steps = stop;
    const bool finished = ReworkEmployees("ACME", hooks).done;
    common::RecoverInterruptedReplace("ACME");
    const std::map<std::string, std::string> now = everything();
    EXPECT_TRUE(now == with_others(reworked));
    EXPECT_TRUE(store::CheckIndexFile("ACME.IXC", 5, false).problems.empty());
    EXPECT_TRUE(store::CheckIndexFile("ACME.IXN", 25, true).problems.empty());
    if (finished) break;
    ASSERT_LT(stop, 20);
  }
  EXPECT_TRUE(ReworkEmployees("ACME").done);
}

TEST_F(YearEndTest, ZeroTotalsLeavesCurrentAndStandingFields) {
  payroll::EmployeeRecord record = before_[0];
  ZeroTotals(record);
  EXPECT_EQ(double(before_[0].RegularPay.Current), double(record.RegularPay.Current));
  EXPECT_EQ(0.0, double(record.RegularPay.MTD));
  EXPECT_EQ(0.0, double(record.VacationPay.QTD));
  EXPECT_EQ(0.0, double(record.DeductionsYTD[5]));
  EXPECT_EQ(0.0, AllocatedTips(record));
  EXPECT_EQ(double(before_[0].StandingDeductions[0]), double(record.StandingDeductions[0]));
  EXPECT_EQ(double(before_[0].DeductionsCurrent[0]), double(record.DeductionsCurrent[0]));
  EXPECT_EQ(double(before_[0].PayRate), double(record.PayRate));
}

TEST_F(YearEndTest, OnlyYesRunsItAndTheBackupHoldsTheFilesAsTheyWere) {
  const EditContext context{"ACME", Directory()};
  for (const char* answer : {"Y\r", "no\r"}) {
    SCOPED_TRACE(answer);
    platform::UseTestBackend(Keys({answer}));
    YearEndRework(context);
    for (const auto& [name, bytes] : contents_) EXPECT_EQ(bytes, Contents(name)) << name;
  }
  // "yes" becomes YES through the field's mask; then one key for the summary.
  platform::UseTestBackend(Keys({"yes\r", platform::kKeyEnter}));
  YearEndRework(context);
  EXPECT_EQ(0u, static_cast<platform::TestBackend&>(platform::TheBackend()).keys_left());
  EXPECT_NE(contents_["ACME.DAT"], Contents("ACME.DAT"));

  std::vector<std::string> folders;
  for (const std::string& name : Entries()) {
    if (name.starts_with("ACME-YEAREND-")) folders.push_back(name);
  }
  ASSERT_EQ(1u, folders.size());
  for (const auto& [name, bytes] : contents_) {
    EXPECT_EQ(bytes, Contents(folders[0] + "/" + name)) << name;
  }
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
}

TEST_F(YearEndTest, BackupFoldersAreNeverReused) {
  const std::string first = BackUpCompany("ACME", "STAMP");
  const std::string second = BackUpCompany("ACME", "STAMP");
  EXPECT_EQ(Directory() + "ACME-YEAREND-STAMP", first);
  EXPECT_EQ(Directory() + "ACME-YEAREND-STAMP-2", second);
  EXPECT_EQ(contents_.size(), static_cast<std::size_t>(std::distance(
                                  std::filesystem::directory_iterator(second), {})));
}

}  // namespace
}  // namespace data_edit
