#include "payroll_run/company_files.h"

#include "payroll_data/w4_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/records.h"
#include "payroll_run/posting.h"
#include "platform/console.h"
#include "platform/os.h"

namespace payroll_run {
namespace {

namespace fs = std::filesystem;

constexpr char kWorkingDate[] = "04/05/91";

class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kRows; ++row) rows.push_back(screen.RowText(row));
    shown.push_back(rows);
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::vector<std::string>> shown;  // shown[k][r - 1]: row r at key k
};

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class CompanyFileCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-cmd-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    work_file_ = dir_ + "/ACME";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A company of one employee with 500.00 of regular pay this period and
  // 100.00 so far this month; with_employee false gives an empty data file.
  void MakeCompany(bool with_employee = true) {
    std::vector<payroll::EmployeeRecord> employees;
    if (with_employee) {
      payroll::EmployeeRecord ann = payroll::NewEmployee("00001", "ANN", "SMITH", 'H');
      ann.RegularPay.Current = 500.0;
      ann.RegularPay.MTD = 100.0;
      employees.push_back(ann);
    }
    ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file_, employees));
    payroll::StateTaxTable state{};
    state.StateCode = "CA";
    payroll::LocalTaxTable local{};
    local.FlatPercent = 1.5;
    ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file_ + ".STX", &state, sizeof state));
    ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file_ + ".LTX", &local, sizeof local));
  }

  double RegularPayMtd() {
    store::DataFile file;
    store::OpenFile(file, work_file_ + ".DAT", payroll::kEmployeeRecordLength);
    EXPECT_TRUE(store::StoreOk);
    payroll::EmployeeRecord record;
    store::GetRec(file, 1, &record);
    store::CloseFile(file);
    return record.RegularPay.MTD;
  }

  std::optional<std::vector<std::string>> Marker() {
    return platform::ReadTextLines(AddMarkerFileName(work_file_));
  }

  RecordingBackend& Install(std::vector<platform::Key> keys) {
    auto backend = std::make_unique<RecordingBackend>(std::move(keys));
    RecordingBackend& ref = *backend;
    platform::InstallBackend(std::move(backend));
    platform::TheScreen().Write(1, 5, "menu screen", 7);
    platform::ShowCursor(false);
    return ref;
  }

  static bool ScreenIsBlank() {
    for (int row = 1; row <= platform::kRows; ++row) {
      if (platform::TheScreen().RowText(row) != std::string(80, ' ')) return false;
    }
    return true;
  }

  std::string dir_;
  std::string work_file_;
};

TEST_F(CompanyFileCommandTest, AnyMissingFileGivesTheMessageAndLeavesNothingOpen) {
  const char* const extensions[] = {".DAT", ".IXC", ".IXN", ".STX", ".LTX"};
  for (int kind : {kEntryCommand, kPostingCommand}) {
    for (const char* extension : extensions) {
      SCOPED_TRACE(std::string(extension) + " kind " + std::to_string(kind));
      MakeCompany();
      fs::remove(work_file_ + extension);
      const int descriptors = OpenDescriptorCount();
      RecordingBackend& backend = Install({platform::KeyOf('x')});
      CompanyRecords records;

      CompanyFileCommand(kind, work_file_, kWorkingDate, records);

      ASSERT_EQ(1u, backend.shown.size());
      EXPECT_EQ(" Employee files missing. Press any key to return to menu",
                backend.shown[0][25 - 1].substr(0, 56));
      ASSERT_EQ(1u, backend.sounds().size());
      EXPECT_EQ(440, backend.sounds()[0].frequency_hz);
      EXPECT_EQ(descriptors, OpenDescriptorCount());
      EXPECT_TRUE(ScreenIsBlank());
      EXPECT_TRUE(platform::TheScreen().cursor_visible);
      EXPECT_FALSE(Marker().has_value());
      if (fs::exists(work_file_ + ".DAT")) {
        EXPECT_DOUBLE_EQ(100.0, RegularPayMtd());
      }
    }
  }
}

TEST_F(CompanyFileCommandTest, PostingAddsTheTotalsAndWritesTheMarkerAfterClosing) {
  MakeCompany();
  const int descriptors = OpenDescriptorCount();
  RecordingBackend& backend = Install({});  // no question without a marker
  CompanyRecords records;
  records.federal.MedicareWageBase = 999999999.00;  // the base the derived wages are capped at

  CompanyFileCommand(kPostingCommand, work_file_, kWorkingDate, records);

  EXPECT_TRUE(backend.sounds().empty());
  EXPECT_DOUBLE_EQ(600.0, RegularPayMtd());
  EXPECT_EQ(std::vector<std::string>{kWorkingDate}, Marker());
  EXPECT_EQ(descriptors, OpenDescriptorCount());
  EXPECT_EQ("CA", records.state.StateCode.str());
  EXPECT_DOUBLE_EQ(1.5, records.local.FlatPercent);
  EXPECT_TRUE(ScreenIsBlank());
  EXPECT_TRUE(platform::TheScreen().cursor_visible);

  // The company had no W.DA2: opening it made one (the totals as the
  // reports derived them), and the posting added its recorded wages too.
  store::DataFile companions;
  ASSERT_TRUE(payroll::OpenEmployeeCompanionReadOnly(companions, work_file_));
  payroll::EmployeeCompanion c;
  ASSERT_TRUE(payroll::ReadEmployeeCompanion(companions, 1, "00001", c));
  store::CloseFile(companions);
  EXPECT_DOUBLE_EQ(600.0, c.MedicareWages.MTD);
  EXPECT_DOUBLE_EQ(500.0, c.MedicareWages.YTD);
  EXPECT_DOUBLE_EQ(500.0, c.FederalWages.YTD);
  EXPECT_FALSE(fs::exists(work_file_ + ".PS2"));
}

TEST_F(CompanyFileCommandTest, TheAddAgainQuestionDecidesASecondPostingOnTheSameDate) {
  struct Case {
    platform::Key answer;
    double expected_mtd;
  };
  const Case cases[] = {
      {platform::KeyOf('n'), 600.0}, {platform::kKeyEnter, 600.0}, {platform::KeyOf('y'), 1100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.ch);
    MakeCompany();
    fs::remove(AddMarkerFileName(work_file_));
    CompanyRecords records;
    Install({});
    CompanyFileCommand(kPostingCommand, work_file_, kWorkingDate, records);
    // Make the marker older than the file's last write, so a rewrite shows.
    fs::last_write_time(AddMarkerFileName(work_file_),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto marker_time = fs::last_write_time(AddMarkerFileName(work_file_));
    const int descriptors = OpenDescriptorCount();

    RecordingBackend& backend = Install({c.answer});
    CompanyFileCommand(kPostingCommand, work_file_, kWorkingDate, records);

    ASSERT_EQ(1u, backend.shown.size());
    EXPECT_EQ("   It appears the totals were already added today do you want to ADD again?",
              backend.shown[0][13 - 1].substr(0, 75));
    // Rows 1 to 21 were cleared before the question.
    EXPECT_EQ(std::string(80, ' '), backend.shown[0][5 - 1]);
    EXPECT_DOUBLE_EQ(c.expected_mtd, RegularPayMtd());
    EXPECT_EQ(c.expected_mtd > 600.0,
              fs::last_write_time(AddMarkerFileName(work_file_)) != marker_time);
    EXPECT_EQ(descriptors, OpenDescriptorCount());
    EXPECT_TRUE(ScreenIsBlank());
  }
}

TEST_F(CompanyFileCommandTest, AnEmptyEmployeeFileStillWritesTheMarker) {
  MakeCompany(/*with_employee=*/false);
  Install({});
  CompanyRecords records;
  CompanyFileCommand(kPostingCommand, work_file_, kWorkingDate, records);
  EXPECT_EQ(std::vector<std::string>{kWorkingDate}, Marker());
  EXPECT_TRUE(ScreenIsBlank());
}

TEST_F(CompanyFileCommandTest, AbandoningTheOrderChoiceClosesTheFilesAndLeavesTheScreen) {
  MakeCompany();
  const int descriptors = OpenDescriptorCount();
  RecordingBackend& backend = Install({platform::kKeyEsc});
  platform::TheScreen().Write(1, 23, "below the work rows", 7);
  CompanyRecords records;
  // Tables of the working date's year: no warning before the order box.
  records.has_federal_w4 = true;
  records.federal_w4.TaxYear = 1991;
  CompanyFileCommand(kEntryCommand, work_file_, kWorkingDate, records);
  EXPECT_EQ(0u, backend.keys_left());
  EXPECT_TRUE(backend.sounds().empty());
  EXPECT_EQ(descriptors, OpenDescriptorCount());
  EXPECT_DOUBLE_EQ(100.0, RegularPayMtd());
  EXPECT_FALSE(Marker().has_value());
  EXPECT_EQ("CA", records.state.StateCode.str());
  // The order box was up over the cleared work rows; nothing is cleared after it.
  ASSERT_EQ(1u, backend.shown.size());
  EXPECT_NE(std::string::npos, backend.shown[0][16 - 1].find("By employee number."));
  EXPECT_EQ(std::string(80, ' '), platform::TheScreen().RowText(5));
  EXPECT_EQ("below the work rows", platform::TheScreen().RowText(23).substr(0, 19));
  EXPECT_FALSE(platform::TheScreen().cursor_visible);
}

}  // namespace
}  // namespace payroll_run
