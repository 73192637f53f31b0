#include "tools/storetool_company.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_files.h"

namespace storetool {
namespace {

using payroll::EmployeeFiles;
using payroll::EmployeeRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

EmployeeRecord Employee(const std::string& code, const std::string& last) {
  EmployeeRecord record{};
  record.EmployeeNo = Padded(code, 5);
  record.LastName = Padded(last, 20);
  record.FirstName = Padded("Ann", 20);
  return record;
}

class CompanyCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    work_file_ = testing::TempDir() + "kelbcc" +
                 std::to_string(std::hash<std::string>{}(
                                    testing::UnitTest::GetInstance()->current_test_info()->name()) %
                                1000000);
    RemoveFiles();
    // Four employees, records 1 to 4.
    ASSERT_TRUE(payroll::CreateEmployeeFiles(files_, work_file_));
    for (const char* code : {"A1", "B2", "C3", "D4"}) {
      std::int32_t record_number = 0;
      ASSERT_TRUE(
          payroll::AddEmployee(files_, Employee(code, std::string("Name") + code), record_number));
    }
  }
  void TearDown() override { RemoveFiles(); }
  void RemoveFiles() {
    for (const std::string& name :
         {payroll::EmployeeDataName(work_file_), payroll::CodeIndexName(work_file_),
          payroll::NameIndexName(work_file_), payroll::EmployeeCompanionName(work_file_)}) {
      std::remove(name.c_str());
    }
  }
  CompanyCheckReport CloseAndCheck() {
    payroll::CloseEmployeeFiles(files_);
    return CheckCompanyFiles(work_file_);
  }
  std::string Code() const { return payroll::CodeIndexName(work_file_) + ": "; }
  std::string Name() const { return payroll::NameIndexName(work_file_) + ": "; }
  std::string Data() const { return payroll::EmployeeDataName(work_file_) + ": "; }

  std::string work_file_;
  EmployeeFiles files_;
};

TEST_F(CompanyCheckTest, SoundFilesHaveNoFindings) {
  // A deleted employee, as the editor deletes one: record and both entries.
  EmployeeRecord record{};
  store::GetRec(files_.data, 2, &record);
  std::int32_t record_number = 2;
  std::string key = record.EmployeeNo.str();
  store::DeleteKey(files_.code_index, record_number, key);
  key = payroll::NameKey(record);
  store::DeleteKey(files_.name_index, record_number, key);
  store::DeleteRec(files_.data, 2);
  const CompanyCheckReport report = CloseAndCheck();
  EXPECT_THAT(report.problems, ElementsAre());
  EXPECT_EQ(3, report.employees);
  EXPECT_EQ(1, report.free_records);
}

TEST_F(CompanyCheckTest, RecordDeletedWithItsEntriesLeftIsNamedByBothIndexes) {
  store::DeleteRec(files_.data, 3);
  EXPECT_THAT(
      CloseAndCheck().problems,
      ElementsAre(Code() + "entry \"C3   \" names record 3, which is free",
                  Name() + "entry \"NAMEC3         ANN       \" names record 3, which is free"));
}

TEST_F(CompanyCheckTest, RecordAddedWithoutEntriesIsMissingFromBoth) {
  std::int32_t record_number = 0;
  const EmployeeRecord record = Employee("E5", "NameE5");
  store::AddRec(files_.data, record_number, &record);
  EXPECT_THAT(
      CloseAndCheck().problems,
      ElementsAre(Code() + "record 5 (code \"E5   \") has no entry under its code \"E5   \"",
                  Name() + "record 5 (code \"E5   \") has no entry under its name key "
                           "\"NAMEE5         ANN       \""));
}

TEST_F(CompanyCheckTest, RenamedRecordWithItsOldNameEntryIsReported) {
  const EmployeeRecord record = Employee("B2", "Zed");
  store::PutRec(files_.data, 2, &record);
  EXPECT_THAT(CloseAndCheck().problems,
              ElementsAre(Name() + "entry \"NAMEB2         ANN       \" names record 2, whose name "
                                   "key is \"ZED            ANN       \"",
                          Name() + "record 2 (code \"B2   \") has no entry under its name key "
                                   "\"ZED            ANN       \""));
}

TEST_F(CompanyCheckTest, DeletedRecordOffTheFreeListAndABrokenIndexAreReported) {
  EmployeeRecord record{};
  store::GetRec(files_.data, 4, &record);
  record.Status = 7;  // deleted, but the free list never heard of it
  store::PutRec(files_.data, 4, &record);
  const CompanyCheckReport report = CloseAndCheck();
  ASSERT_EQ(3u, report.problems.size());
  EXPECT_EQ(Data() + "record 4 has status 7 (deleted) but is not on the free list",
            report.problems[0]);
  EXPECT_THAT(report.problems[1], HasSubstr("names record 4, which is deleted"));
  EXPECT_THAT(report.problems[2], HasSubstr("names record 4, which is deleted"));

  std::remove(payroll::NameIndexName(work_file_).c_str());
  EXPECT_THAT(CheckCompanyFiles(work_file_).problems.back(), HasSubstr("cannot open"));
}

TEST_F(CompanyCheckTest, TheCompanionFileMustMatchTheEmployees) {
  // No companion file (a company made before it existed): no finding.
  EXPECT_THAT(CloseAndCheck().problems, ElementsAre());
  ASSERT_EQ(payroll::CompanionFile::kCreated, payroll::EnsureEmployeeCompanion(work_file_, {}));
  EXPECT_THAT(CheckCompanyFiles(work_file_).problems, ElementsAre());

  // B2 without its record, C3's record under another code, and a record for
  // a record number no employee has.
  store::DataFile file;
  ASSERT_TRUE(payroll::OpenEmployeeCompanion(file, work_file_));
  payroll::ClearEmployeeCompanion(file, 2);
  payroll::WriteEmployeeCompanion(file, 3, payroll::NewEmployeeCompanion("X7   "));
  payroll::WriteEmployeeCompanion(file, 6, payroll::NewEmployeeCompanion("Z9   "));
  store::CloseFile(file);
  const std::string companion = payroll::EmployeeCompanionName(work_file_) + ": ";
  EXPECT_THAT(
      CheckCompanyFiles(work_file_).problems,
      ElementsAre(
          companion + "employee record 2 (code \"B2   \") has no companion record",
          companion +
              "employee record 3 (code \"C3   \") has the companion record of code \"X7   \"",
          companion + "record 6 (code \"Z9   \") belongs to no employee in use"));
}

}  // namespace
}  // namespace storetool
