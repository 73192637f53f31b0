#include "payroll_data/employee_find.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/screen/test_keys.h"
#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "platform/console.h"

namespace payroll {
namespace {

using platform::FunctionKey;
using platform::kKeyDown;
using platform::kKeyEnter;
using platform::kKeyEsc;
using screen::testing::Keys;

// Row texts at every key read, so a test can see which box was up.
class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kRows; ++row) rows.push_back(screen.RowText(row));
    shown.push_back(rows);
    return TestBackend::ReadKey(screen);
  }
  // How many key reads had `text` somewhere on the screen.
  int ReadsShowing(const std::string& text) const {
    int count = 0;
    for (const auto& rows : shown) {
      for (const std::string& row : rows) {
        if (row.find(text) != std::string::npos) {
          ++count;
          break;
        }
      }
    }
    return count;
  }
  std::vector<std::vector<std::string>> shown;
};

class FindEmployeeTest : public testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    work_file_ = testing::TempDir() + "kelbf" + std::to_string(std::hash<std::string>{}(test) % 1000000);
  }
  void TearDown() override {
    if (files_.data.fd >= 0) CloseEmployeeFiles(files_);
    for (const char* extension : {".DAT", ".IXC", ".IXN"}) std::remove((work_file_ + extension).c_str());
  }

  // Record numbers follow the order given, from 1.
  void MakeCompany(const std::vector<EmployeeRecord>& employees) {
    ASSERT_TRUE(WriteEmployeeFiles(work_file_, employees));
    ASSERT_TRUE(OpenEmployeeFiles(files_, work_file_));
  }

  RecordingBackend& Install(std::vector<platform::Key> keys) {
    auto backend = std::make_unique<RecordingBackend>(std::move(keys));
    RecordingBackend& ref = *backend;
    platform::InstallBackend(std::move(backend));
    return ref;
  }

  // Runs the find from record `current`, remembering whom it showed.
  std::int32_t Find(std::int32_t current = 0) {
    shown_codes_.clear();
    return FindEmployee(files_, record_, current,
                        [this](EmployeeRecord& shown) { shown_codes_.push_back(shown.EmployeeNo.str()); });
  }

  std::string work_file_;
  EmployeeFiles files_;
  EmployeeRecord record_{};
  std::vector<std::string> shown_codes_;
};

TEST_F(FindEmployeeTest, ACodeIsLookedUpExactlyAsTheFieldReturnsIt) {
  MakeCompany({NewEmployee("00007", "A", "ONE", 'H'), NewEmployee("7    ", "B", "TWO", 'H'),
               NewEmployee("AB   ", "C", "THREE", 'H')});
  struct Case {
    std::vector<platform::Key> keys;
    std::int32_t expected;
  };
  const Case cases[] = {
      {Keys({"7", kKeyEnter}), 2},
      {Keys({"00007", kKeyEnter}), 1},
      {Keys({"ab", FunctionKey(10)}), 3},  // letters forced to upper case
  };
  for (const Case& c : cases) {
    RecordingBackend& backend = Install(c.keys);
    EXPECT_EQ(c.expected, Find());
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(1u, shown_codes_.size());
    EXPECT_EQ(shown_codes_.back(), record_.EmployeeNo.str());
    EXPECT_EQ("Employee No: ", backend.shown[0][4 - 1].substr(7, 13));
  }
}

TEST_F(FindEmployeeTest, AnUnknownCodeShowsBox21AndOffersTheTypedCodeAgain) {
  MakeCompany({NewEmployee("1    ", "A", "ONE", 'H'), NewEmployee("19   ", "B", "TWO", 'H')});
  struct Case {
    const char* name;
    std::vector<platform::Key> keys;
    std::int32_t expected;
  };
  // "99" is unknown. The key that closes the box only closes it, and the
  // field offers "99" again with the cursor after it: Backspace clears it
  // as the box says, and a digit typed goes after the code, never over it.
  const Case cases[] = {
      {"cleared with Backspace", Keys({"99", kKeyEnter, "x", platform::kKeyBackspace,
                                        platform::kKeyBackspace, "1", kKeyEnter}), 1},
      {"a digit goes after the code", Keys({"1", "8", kKeyEnter, "x", platform::kKeyBackspace,
                                             "9", kKeyEnter}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBackend& backend = Install(c.keys);
    EXPECT_EQ(c.expected, Find());
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(1, backend.ReadsShowing("ERROR:  Employee code not found."));
    EXPECT_EQ(std::vector<std::string>{c.expected == 1 ? "1    " : "19   "}, shown_codes_);
  }
}

TEST_F(FindEmployeeTest, ABlankCodeSearchesByName) {
  MakeCompany({NewEmployee("00001", "JOHN", "SMITH", 'H'), NewEmployee("00002", "ANN", "SMITH", 'H'),
               NewEmployee("00003", "BOB", "ADAMS", 'H'), NewEmployee("00004", "ZED", "YOUNG", 'U')});
  struct Case {
    const char* name;
    std::vector<platform::Key> keys;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"last name only", Keys({kKeyEnter, "smi", FunctionKey(10)}), 2},
      {"both names", Keys({kKeyEnter, "smith", kKeyEnter, "j", FunctionKey(10)}), 1},
      {"Esc searches too", Keys({kKeyEnter, "ad", kKeyEsc}), 3},
      {"beyond every name", Keys({kKeyEnter, "zz", FunctionKey(10)}), 4},
      {"nothing typed", Keys({kKeyEnter, FunctionKey(10)}), 3},
      {"Down then Up", Keys({kKeyEnter, kKeyDown, "zed", platform::kKeyUp, "young", kKeyEsc}), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBackend& backend = Install(c.keys);
    EXPECT_EQ(c.expected, Find());
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(1u, shown_codes_.size());
    const std::vector<std::string>& last_read = backend.shown.back();
    EXPECT_EQ("Enter the last name and first name if known.", last_read[10 - 1].substr(7, 44));
    EXPECT_EQ("Press the F10 key to find Employee.  F1 key for help.", last_read[11 - 1].substr(7, 53));
    EXPECT_EQ("Last Name: ", last_read[6 - 1].substr(7, 11));
    EXPECT_EQ("First Name: ", last_read[6 - 1].substr(39, 12));
  }
}

TEST_F(FindEmployeeTest, F1InTheNameFieldsShowsBox2AndKeepsTheInput) {
  MakeCompany({NewEmployee("00001", "JOHN", "SMITH", 'H'), NewEmployee("00003", "BOB", "ADAMS", 'H')});
  RecordingBackend& backend =
      Install(Keys({kKeyEnter, "smi", FunctionKey(1), "x", FunctionKey(10)}));
  EXPECT_EQ(1, Find());
  EXPECT_EQ(1, backend.ReadsShowing("F3 Key                - Built in calculator"));
}

TEST_F(FindEmployeeTest, NoEmployeeOnFileTonesAndKeepsTheCurrentRecord) {
  MakeCompany({});
  RecordingBackend& backend = Install({});
  record_.EmployeeNo = "KEEP ";
  EXPECT_EQ(5, Find(5));
  EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kTone));
  EXPECT_EQ("KEEP ", record_.EmployeeNo.str());
  EXPECT_EQ(std::vector<std::string>{"KEEP "}, shown_codes_);
}

}  // namespace
}  // namespace payroll
