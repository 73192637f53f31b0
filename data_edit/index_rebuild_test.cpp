#include "data_edit/index_rebuild.h"

#include <gtest/gtest.h>

#include "common/screen/test_keys.h"
#include "common/store/index_check.h"
#include "data_edit/edit_test_fixture.h"
#include "data_edit/editors.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"

namespace data_edit {
namespace {

// Enough employees for indexes of more than one level, with some of them
// deleted so the data file has free slots the rebuild must pass over.
class IndexRebuildTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    std::vector<payroll::EmployeeRecord> employees;
    for (int i = 0; i < 300; ++i) {
      const std::string code = "C" + std::to_string(1000 + (i * 37) % 1000);
      // Every fifth name repeats, so the name index holds duplicates.
      const std::string last = "Last" + std::to_string(i % 5 == 0 ? 0 : i);
      employees.push_back(payroll::NewEmployee(code, "First" + std::to_string(i), last, 'H'));
    }
    ASSERT_TRUE(payroll::WriteEmployeeFiles("ACME", employees));
    payroll::EmployeeFiles files;
    ASSERT_TRUE(payroll::OpenEmployeeFiles(files, "ACME"));
    for (std::int32_t record_number : {3, 150, 151, 299}) {
      payroll::EmployeeRecord record{};
      store::GetRec(files.data, record_number, &record);
      std::string code = record.EmployeeNo.str();
      std::string name = payroll::NameKey(record);
      std::int32_t number = record_number;
      store::DeleteKey(files.code_index, number, code);
      number = record_number;
      store::DeleteKey(files.name_index, number, name);
      store::DeleteRec(files.data, record_number);
    }
    payroll::CloseEmployeeFiles(files);
    // The reference: both indexes made by adding the keys in record order.
    store::IndexFile code;
    store::IndexFile name;
    store::MakeIndex(code, "REF.IXC", payroll::kCodeKeyLength, 0);
    store::MakeIndex(name, "REF.IXN", payroll::kNameKeyLength, 1);
    store::DataFile data;
    store::OpenFile(data, "ACME.DAT", payroll::kEmployeeRecordLength);
    payroll::ScanEmployees(data, [&](std::int32_t record_number, payroll::EmployeeRecord& record) {
      std::string code_key = record.EmployeeNo.str();
      store::AddKey(code, record_number, code_key);
      std::string name_key = payroll::NameKey(record);
      store::AddKey(name, record_number, name_key);
      in_use_.push_back(record_number);
    });
    store::CloseFile(data);
    store::CloseIndex(code);
    store::CloseIndex(name);
  }

  void ExpectSoundAndComplete() {
    const store::IndexCheckReport code =
        store::CheckIndexFile("ACME.IXC", payroll::kCodeKeyLength, false);
    const store::IndexCheckReport name =
        store::CheckIndexFile("ACME.IXN", payroll::kNameKeyLength, true);
    EXPECT_TRUE(code.problems.empty()) << code.problems.front();
    EXPECT_TRUE(name.problems.empty()) << name.problems.front();
    EXPECT_EQ("", FirstDifference("REF.IXC", "ACME.IXC", payroll::kCodeKeyLength));
    EXPECT_EQ("", FirstDifference("REF.IXN", "ACME.IXN", payroll::kNameKeyLength));
    EXPECT_GE(code.depth, 2);

    payroll::EmployeeFiles files;
    ASSERT_TRUE(payroll::OpenEmployeeFiles(files, "ACME"));
    for (std::int32_t record_number : in_use_) {
      payroll::EmployeeRecord record{};
      store::GetRec(files.data, record_number, &record);
      std::int32_t found = 0;
      EXPECT_TRUE(payroll::FindByCode(files, record.EmployeeNo.str(), found));
      EXPECT_EQ(record_number, found);
      // The name key may repeat: walk its entries to this record.
      std::string key = payroll::NameKey(record);
      store::FindKey(files.name_index, found, key);
      while (store::StoreOk && found != record_number && key == payroll::NameKey(record)) {
        store::NextKey(files.name_index, found, key);
      }
      EXPECT_EQ(record_number, found);
    }
    payroll::CloseEmployeeFiles(files);
  }

  // Where two index files differ in their header or in any page's count,
  // left child or items ("" when they agree). The bytes after a page's last
  // item are filler whose contents the store does not define.
  static std::string FirstDifference(const std::string& a_name, const std::string& b_name,
                                     int key_length) {
    std::string error;
    const int page_size = store::PageSize(key_length);
    const auto a = store::RawStoreFile::Load(a_name, page_size, &error);
    const auto b = store::RawStoreFile::Load(b_name, page_size, &error);
    if (!a || !b) return "cannot read: " + error;
    if (a->record_count() != b->record_count()) return "page counts differ";
    if (a->header().root_page != b->header().root_page ||
        a->header().first_free != b->header().first_free ||
        a->header().free_count != b->header().free_count) {
      return "headers differ";
    }
    for (std::int32_t page = 1; page < a->record_count(); ++page) {
      const store::RawPage pa = store::ReadRawPage(*a, key_length, page);
      const store::RawPage pb = store::ReadRawPage(*b, key_length, page);
      bool same = pa.item_count == pb.item_count && pa.left_child == pb.left_child &&
                  pa.items.size() == pb.items.size();
      for (std::size_t i = 0; same && i < pa.items.size(); ++i) {
        same = pa.items[i].record_number == pb.items[i].record_number &&
               pa.items[i].child_page == pb.items[i].child_page &&
               pa.items[i].key == pb.items[i].key;
      }
      if (!same) return "page " + std::to_string(page) + " differs";
    }
    return "";
  }

  std::vector<std::int32_t> in_use_;
};

TEST_F(IndexRebuildTest, MakesDeletedIndexesAgain) {
  std::filesystem::remove("ACME.IXC");
  std::filesystem::remove("ACME.IXN");
  const RebuildResult result = RebuildEmployeeIndexes("ACME");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(296, result.employees);
  EXPECT_EQ(0, result.duplicate_codes);
  ExpectSoundAndComplete();
}

TEST_F(IndexRebuildTest, RepairsDamagedIndexesAndLeavesNoTemporaryFile) {
  // Pages overwritten with junk, as a crash in the middle of a write might.
  std::string junk = Contents("ACME.IXC");
  for (std::size_t i = store::PageSize(payroll::kCodeKeyLength); i < junk.size(); i += 7)
    junk[i] = '\xEE';
  Touch("ACME.IXC", junk);
  Touch("ACME.IXN", std::string(100, '\x01'));
  std::vector<std::string> before = Entries();
  EXPECT_TRUE(RebuildEmployeeIndexes("ACME").done);
  ExpectSoundAndComplete();
  // Only the employee companion file is new: the rebuild makes it for a
  // company that has none.
  before.insert(before.begin(), "ACME.DA2");
  EXPECT_EQ(before, Entries());
}

TEST_F(IndexRebuildTest, ShowsProgressAndASummary) {
  platform::UseTestBackend({platform::kKeyEnter});
  RebuildIndexes({"ACME", Directory()});
  EXPECT_EQ(0u, static_cast<platform::TestBackend&>(platform::TheBackend()).keys_left());
  ExpectSoundAndComplete();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
}

// The W-4 records follow the employee file again: every employee in use
// keeps or gets its own, a record of no employee is emptied.
TEST_F(IndexRebuildTest, TheW4RecordsAreRebuiltWithTheIndexes) {
  ASSERT_EQ(payroll::CompanionFile::kCreated,
            payroll::EnsureEmployeeCompanion("ACME", payroll::FederalTaxTable{}));
  store::DataFile companions;
  ASSERT_TRUE(payroll::OpenEmployeeCompanion(companions, "ACME"));
  payroll::EmployeeCompanion kept = payroll::NewEmployeeCompanion("");
  ASSERT_TRUE(payroll::ReadEmployeeCompanion(companions, 1, "C1000", kept));
  kept.W4Kind = "N";
  payroll::WriteEmployeeCompanion(companions, 1, kept);
  payroll::WriteEmployeeCompanion(companions, 3, payroll::NewEmployeeCompanion("GONE"));
  payroll::WriteEmployeeCompanion(companions, 2, payroll::NewEmployeeCompanion("OTHER"));
  payroll::WriteEmployeeCompanion(companions, 400, payroll::NewEmployeeCompanion("FAR"));
  store::CloseFile(companions);

  platform::UseTestBackend({platform::kKeyEnter});
  RebuildIndexes({"ACME", Directory()});

  const std::vector<payroll::EmployeeRecord> slots = payroll::ReadEverySlot("ACME");
  ASSERT_TRUE(payroll::OpenEmployeeCompanionReadOnly(companions, "ACME"));
  EXPECT_EQ(static_cast<std::int32_t>(slots.size()) + 1, store::FileRecCount(companions));
  payroll::EmployeeCompanion c;
  for (std::int32_t record_number : in_use_) {
    SCOPED_TRACE(record_number);
    const auto index = static_cast<std::size_t>(record_number - 1);
    EXPECT_TRUE(payroll::ReadEmployeeCompanion(companions, record_number,
                                               slots[index].EmployeeNo.str(), c));
    EXPECT_EQ(record_number == 1, payroll::IsFrom2020(c));
  }
  EXPECT_FALSE(payroll::ReadEmployeeCompanion(companions, 3, "GONE", c));
  store::CloseFile(companions);
}

TEST_F(IndexRebuildTest, ReportsCodesTakenTwice) {
  // A record whose code repeats an earlier one's, as a damaged file may hold.
  store::DataFile data;
  store::OpenFile(data, "ACME.DAT", payroll::kEmployeeRecordLength);
  payroll::EmployeeRecord record{};
  store::GetRec(data, 10, &record);
  store::PutRec(data, 20, &record);
  store::CloseFile(data);
  const RebuildResult result = RebuildEmployeeIndexes("ACME");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(1, result.duplicate_codes);
  EXPECT_TRUE(store::CheckIndexFile("ACME.IXC", payroll::kCodeKeyLength, false).problems.empty());
}

TEST_F(IndexRebuildTest, MissingDataFileChangesNothing) {
  std::filesystem::remove("ACME.DAT");
  const std::string code = Contents("ACME.IXC");
  EXPECT_FALSE(RebuildEmployeeIndexes("ACME").done);
  EXPECT_EQ(code, Contents("ACME.IXC"));
}

TEST_F(IndexRebuildTest, TheCompanionFileFollowsTheEmployees) {
  ASSERT_EQ(payroll::CompanionFile::kCreated, payroll::EnsureEmployeeCompanion("ACME", {}));
  store::DataFile file;
  ASSERT_TRUE(payroll::OpenEmployeeCompanion(file, "ACME"));
  // Employee 10 lost its companion; deleted record 3 has one of its own.
  payroll::ClearEmployeeCompanion(file, 10);
  payroll::WriteEmployeeCompanion(file, 3, payroll::NewEmployeeCompanion("ZZZ"));
  store::CloseFile(file);

  const RebuildResult result = RebuildEmployeeIndexes("ACME");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(1, result.companions_made);
  EXPECT_EQ(1, result.companions_cleared);
  ASSERT_TRUE(payroll::OpenEmployeeCompanionReadOnly(file, "ACME"));
  payroll::EmployeeFiles files;
  ASSERT_TRUE(payroll::OpenEmployeeFiles(files, "ACME"));
  for (std::int32_t record_number : in_use_) {
    payroll::EmployeeRecord record{};
    store::GetRec(files.data, record_number, &record);
    payroll::EmployeeCompanion companion{};
    EXPECT_TRUE(
        payroll::ReadEmployeeCompanion(file, record_number, record.EmployeeNo.str(), companion))
        << record_number;
  }
  payroll::EmployeeCompanion companion{};
  EXPECT_FALSE(payroll::ReadEmployeeCompanion(file, 3, "ZZZ", companion));
  payroll::CloseEmployeeFiles(files);
  store::CloseFile(file);
}

}  // namespace
}  // namespace data_edit
