#include "payroll_data/employee_files.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/store/index_check.h"
#include "common/store/page_view.h"
#include "common/store/store.h"
#include "platform/console.h"

namespace payroll {
namespace {

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST(NameKey, BuildsTheKeyFromBothNames) {
  struct Case {
    std::string last;
    std::string first;
    std::string expected;
  };
  const Case cases[] = {
      // Names as entry fields store them, blank-padded to 20.
      {Padded("Smith", 20), Padded("John", 20), "SMITH" + std::string(10, ' ') + "JOHN      "},
      // A search with only "Smi" typed: nothing after the last-name part.
      {Padded("Smi", 20), "", "SMI" + std::string(12, ' ')},
      // Only the first 15 of an 18-character last name and 10 of the first.
      {"o'brien-lowenstein", "Christopher", "O'BRIEN-LOWENSTCHRISTOPHE"},
      // Only a..z change case; other bytes (code page 437 e-acute) stay.
      {"m\x82ller", "z", "M\x82LLER" + std::string(9, ' ') + "Z"},
      {"", "", std::string(15, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last + "/" + c.first);
    EXPECT_EQ(NameKey(c.last, c.first), c.expected);
  }
}

class EmployeeFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    // Short: the store keeps at most 66 characters of a file name.
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    work_file_ = testing::TempDir() + "kelbe" + std::to_string(std::hash<std::string>{}(test) % 1000000);
    RemoveFiles();
    ASSERT_TRUE(CreateEmployeeFiles(files_, work_file_));
  }
  void TearDown() override {
    if (files_.data.fd >= 0) CloseEmployeeFiles(files_);
    RemoveFiles();
  }
  void RemoveFiles() {
    for (const std::string& name :
         {EmployeeDataName(work_file_), CodeIndexName(work_file_), NameIndexName(work_file_)}) {
      std::remove(name.c_str());
    }
  }

  std::int32_t Add(const std::string& code, const std::string& last, const std::string& first,
                   const char* pay_type = "H") {
    EmployeeRecord record{};
    record.EmployeeNo = Padded(code, 5);
    record.LastName = Padded(last, 20);
    record.FirstName = Padded(first, 20);
    record.PayType = pay_type;
    std::int32_t record_number = 0;
    EXPECT_TRUE(AddEmployee(files_, record, record_number));
    return record_number;
  }
  EmployeeRecord Read(std::int32_t record_number) {
    EmployeeRecord record{};
    store::GetRec(files_.data, record_number, &record);
    return record;
  }
  void Reopen() {
    CloseEmployeeFiles(files_);
    ASSERT_TRUE(OpenEmployeeFiles(files_, work_file_));
  }
  // The name index's entries read raw from disk (the files are closed and
  // opened again around the read).
  std::vector<store::IndexEntry> NameEntries() {
    CloseEmployeeFiles(files_);
    store::IndexCheckReport report =
        store::CheckIndexFile(NameIndexName(work_file_), kNameKeyLength, true);
    EXPECT_TRUE(report.problems.empty());
    EXPECT_TRUE(OpenEmployeeFiles(files_, work_file_));
    return report.entries;
  }

  std::string work_file_;
  EmployeeFiles files_;
};

TEST_F(EmployeeFilesTest, OpenFailsWhenAnyOfTheThreeIsMissing) {
  Add("1", "Smith", "John");
  CloseEmployeeFiles(files_);
  ASSERT_TRUE(OpenEmployeeFiles(files_, work_file_));
  CloseEmployeeFiles(files_);
  for (const std::string& missing :
       {EmployeeDataName(work_file_), CodeIndexName(work_file_), NameIndexName(work_file_)}) {
    SCOPED_TRACE(missing);
    const std::string aside = missing + ".aside";
    ASSERT_EQ(std::rename(missing.c_str(), aside.c_str()), 0);
    EmployeeFiles files;
    EXPECT_FALSE(OpenEmployeeFiles(files, work_file_));
    EXPECT_FALSE(store::StoreOk);
    // Whatever opened before the failure was closed again.
    EXPECT_LT(files.data.fd, 0);
    EXPECT_LT(files.code_index.file.fd, 0);
    ASSERT_EQ(std::rename(aside.c_str(), missing.c_str()), 0);
  }
  ASSERT_TRUE(OpenEmployeeFiles(files_, work_file_));
}

TEST_F(EmployeeFilesTest, FindsByCodeAndByName) {
  const std::int32_t adams = Add("7", "Adams", "Ann");
  const std::int32_t smith = Add("12", "Smith", "John");
  const std::int32_t smythe = Add("3", "Smythe", "Zed");
  std::int32_t record_number = 0;

  EXPECT_TRUE(FindByCode(files_, Padded("12", 5), record_number));
  EXPECT_EQ(record_number, smith);
  EXPECT_FALSE(FindByCode(files_, Padded("99", 5), record_number));

  struct Case {
    std::string key;
    std::int32_t expected;
  };
  const Case cases[] = {
      {NameKey(Padded("Smi", 20), ""), smith},      // a prefix lands on the first match
      {NameKey(Padded("Adamz", 20), ""), smith},    // between names: the next one
      {NameKey(Padded("Zimmer", 20), ""), smythe},  // beyond every name: the last one
      {NameKey(Padded("A", 20), ""), adams},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(FindByName(files_, c.key, record_number));
    EXPECT_EQ(record_number, c.expected);
  }
}

TEST_F(EmployeeFilesTest, NamesEqualInTheirKeysStayInRecordOrder) {
  // Equal in the first 15 letters of the last name and 10 of the first.
  const std::int32_t first = Add("1", "Featherstonehaugh", "Christopher");
  const std::int32_t second = Add("2", "Featherstonehaughs", "Christophers");
  const std::int32_t other = Add("3", "Zed", "Ann");
  std::int32_t record_number = 0;
  ASSERT_TRUE(FindByName(files_, NameKey(Padded("Feather", 20), ""), record_number));
  EXPECT_EQ(record_number, first);
  ASSERT_TRUE(StepInOrder(files_, 'N', Direction::kForward, record_number));
  EXPECT_EQ(record_number, second);
  ASSERT_TRUE(StepInOrder(files_, 'N', Direction::kForward, record_number));
  EXPECT_EQ(record_number, other);
  EXPECT_FALSE(StepInOrder(files_, 'N', Direction::kForward, record_number));
  // Code order from no position starts at the first code.
  ASSERT_TRUE(StepInOrder(files_, 'C', Direction::kForward, record_number));
  EXPECT_EQ(record_number, first);
  ASSERT_TRUE(StepInOrder(files_, 'C', Direction::kBackward, record_number) == false);
}

TEST_F(EmployeeFilesTest, ChangingOnlyTheFirstNameReKeysOnlyTheNameIndex) {
  Add("1", "Adams", "Ann");
  const std::int32_t smith = Add("2", "Smith", "John");
  Reopen();
  EmployeeRecord record = Read(smith);
  const std::string old_code = record.EmployeeNo.str();
  const std::string old_key = NameKey(record);
  record.FirstName = Padded("Jack", 20);
  ASSERT_TRUE(SaveEmployee(files_, smith, record, old_code, old_key));

  // Not a page of the code index was touched.
  EXPECT_EQ(store::ModifiedPageCount(files_.code_index), 0);
  const std::vector<store::IndexEntry> expected = {
      {NameKey(Padded("Adams", 20), Padded("Ann", 20)), 1}, {NameKey(Padded("Smith", 20), Padded("Jack", 20)), smith}};
  EXPECT_EQ(NameEntries(), expected);
  EXPECT_EQ(Read(smith).FirstName.str(), Padded("Jack", 20));
}

TEST_F(EmployeeFilesTest, ChangingTheCodeReKeysTheCodeIndex) {
  const std::int32_t smith = Add("2", "Smith", "John");
  EmployeeRecord record = Read(smith);
  const std::string old_code = record.EmployeeNo.str();
  const std::string old_key = NameKey(record);
  record.EmployeeNo = Padded("9", 5);
  ASSERT_TRUE(SaveEmployee(files_, smith, record, old_code, old_key));
  std::int32_t record_number = 0;
  EXPECT_FALSE(FindByCode(files_, old_code, record_number));
  EXPECT_TRUE(FindByCode(files_, Padded("9", 5), record_number));
  EXPECT_EQ(record_number, smith);
  // The name did not change, so the name index keeps its one entry.
  const std::vector<store::IndexEntry> expected = {{old_key, smith}};
  EXPECT_EQ(NameEntries(), expected);
}

TEST_F(EmployeeFilesTest, ACodeOfAnotherEmployeeIsRefusedBeforeAnythingIsWritten) {
  const std::int32_t adams = Add("1", "Adams", "Ann");
  const std::int32_t smith = Add("2", "Smith", "John");
  EmployeeRecord record = Read(smith);
  const std::string old_code = record.EmployeeNo.str();
  const std::string old_key = NameKey(record);
  record.EmployeeNo = Padded("1", 5);
  record.FirstName = Padded("Jack", 20);
  EXPECT_FALSE(SaveEmployee(files_, smith, record, old_code, old_key));
  EXPECT_FALSE(store::StoreOk);
  EXPECT_EQ(Read(smith).FirstName.str(), Padded("John", 20));
  std::int32_t record_number = 0;
  EXPECT_TRUE(FindByCode(files_, old_code, record_number));
  EXPECT_EQ(record_number, smith);
  EXPECT_TRUE(FindByCode(files_, Padded("1", 5), record_number));
  EXPECT_EQ(record_number, adams);
  // Adding a record under a code in use is refused the same way.
  EXPECT_FALSE(AddEmployee(files_, record, record_number));
  EXPECT_EQ(store::UsedRecCount(files_.data), 2);
}

TEST_F(EmployeeFilesTest, ScanPassesOverDeletedRecordsAndKeepsUnemployed) {
  Add("1", "Adams", "Ann");
  const std::int32_t gone = Add("2", "Brown", "Bob");
  const std::int32_t unemployed = Add("3", "Clark", "Cy", "U");
  Add("4", "Dunn", "Di");
  // Deleted as the employee editor deletes: the record and its two entries.
  EmployeeRecord record = Read(gone);
  std::string key = record.EmployeeNo.str();
  std::int32_t record_number = gone;
  store::DeleteKey(files_.code_index, record_number, key);
  key = NameKey(record);
  store::DeleteKey(files_.name_index, record_number, key);
  store::DeleteRec(files_.data, gone);

  std::vector<std::int32_t> seen;
  ScanEmployees(files_, [&](std::int32_t number, EmployeeRecord& visited) {
    seen.push_back(number);
    visited.PayRate = 12.5;
    store::PutRec(files_.data, number, &visited);
  });
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 3, 4}));
  EXPECT_EQ(Read(unemployed).PayType.str(), "U");
  EXPECT_DOUBLE_EQ(Read(unemployed).PayRate, 12.5);
}

// Past 65,535 records a deleted record's free-list link can be a multiple
// of 65,536, whose first two bytes read as Status 0. The scan must still pass
// over it, in the session that deleted it and after a reopen.
TEST_F(EmployeeFilesTest, ScanPassesOverFreeRecordsWhoseLinkReadsAsLive) {
  EmployeeRecord record{};
  record.EmployeeNo = Padded("9", 5);
  // Records 1 to 65,534 stay zero (a sparse file); only the last three matter.
  for (std::int32_t number : {65535, 65536, 65537}) store::PutRec(files_.data, number, &record);
  store::DeleteRec(files_.data, 65536);
  store::DeleteRec(files_.data, 65537);  // its link, 65,536, is 00 00 01 00 on disk
  ASSERT_EQ(Read(65537).Status, 0) << "the link reads as a live status";
  auto high_records_seen = [this] {
    std::vector<std::int32_t> seen;
    ScanEmployees(files_, [&](std::int32_t number, EmployeeRecord& visited) {
      if (!visited.EmployeeNo.str().empty()) seen.push_back(number);
    });
    return seen;
  };
  EXPECT_EQ(high_records_seen(), std::vector<std::int32_t>{65535});
  CloseEmployeeFiles(files_);
  ASSERT_TRUE(OpenEmployeeFiles(files_, work_file_));
  EXPECT_EQ(high_records_seen(), std::vector<std::int32_t>{65535});
}

// Keeps the screen's last row as it was while the key was awaited.
class RowCapturingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    last_row = screen.RowText(platform::kRows);
    return TestBackend::ReadKey(screen);
  }
  std::string last_row;
};

TEST(ReportEmployeeFilesMissing, TonesShowsTheLineWaitsAndClearsIt) {
  auto owned = std::make_unique<RowCapturingBackend>(std::vector<platform::Key>{platform::KeyOf('x')});
  RowCapturingBackend& backend = *owned;
  platform::InstallBackend(std::move(owned));
  ReportEmployeeFilesMissing();
  EXPECT_EQ(backend.last_row, Padded(std::string(" ") + kEmployeeFilesMissing, platform::kColumns));
  ASSERT_EQ(backend.sounds().size(), 1u);
  EXPECT_EQ(backend.sounds()[0].frequency_hz, 440);
  EXPECT_EQ(backend.sounds()[0].duration_ms, 250);
  EXPECT_EQ(backend.keys_left(), 0u);
  EXPECT_EQ(platform::TheScreen().RowText(platform::kRows), std::string(platform::kColumns, ' '));
}

}  // namespace
}  // namespace payroll
