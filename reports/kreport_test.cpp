#include "reports/kreport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/screen/test_keys.h"
#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "platform/console.h"
#include "reports/test_company.h"

namespace reports {
namespace {

namespace fs = std::filesystem;
using platform::kKeyDown;
using platform::kKeyEnd;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyHome;
using platform::kKeyPgDn;
using platform::kKeyRight;
using screen::testing::Keys;
using screen::testing::RowUtf8;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the screen's rows each time a key is read.
class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kRows; ++row) rows.push_back(platform::Cp437ToUtf8(screen.RowText(row)));
    screens.push_back(rows);
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::vector<std::string>> screens;  // [read][row - 1]: row 1 is index 0
};

RecordingBackend& UseRecordingBackend(std::vector<platform::Key> keys) {
  platform::UseTestBackend();
  auto backend = std::make_unique<RecordingBackend>(std::move(keys));
  RecordingBackend& result = *backend;
  platform::InstallBackend(std::move(backend));
  return result;
}

TextPages NumberedLines(int count, int width) {
  TextPages pages;
  pages.width = width;
  pages.page_starts = {0};
  for (int i = 1; i <= count; ++i) {
    std::string line = "line " + std::to_string(i);
    line.resize(static_cast<std::size_t>(width) - 5, '.');
    pages.lines.push_back(line + "|END|");
  }
  return pages;
}

TEST(ReportViewer, ScrollsByLinePageAndSidewaysAndReturnsOnEsc) {
  RecordingBackend& backend = UseRecordingBackend(
      Keys({kKeyDown, kKeyPgDn, kKeyEnd, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyHome,
            platform::FunctionKey(10), kKeyEsc}));
  int saves = 0;
  ViewReport(NumberedLines(100, 120), "Payroll Register", [&] { ++saves; });
  EXPECT_EQ(1, saves);
  ASSERT_EQ(11u, backend.screens.size());
  auto first_row = [&](std::size_t read) { return backend.screens[read][1].substr(0, 10); };
  EXPECT_EQ("line 1....", first_row(0));
  EXPECT_EQ("line 2....", first_row(1));
  EXPECT_EQ("line 25...", first_row(2));  // a screen of 23 lines further
  EXPECT_EQ("line 78...", first_row(3));  // the last screen ends on line 100
  EXPECT_EQ("line 100..", backend.screens[3][23].substr(0, 10));
  EXPECT_EQ("..........", first_row(4));  // ten columns to the right
  // Sideways no further than the widest line's end.
  EXPECT_EQ("|END|", backend.screens[8][1].substr(75, 5));
  EXPECT_NE(std::string::npos, backend.screens[8][0].find("column 41"));
  EXPECT_EQ("line 1....", first_row(9));
  EXPECT_NE(std::string::npos, backend.screens[3][0].find("Payroll Register   line 78 of 100   column 1"));
  EXPECT_NE(std::string::npos, backend.screens[0][24].find("F10 Write to file"));
  EXPECT_EQ(std::string(80, ' '), RowUtf8(2));  // cleared on the way out
}

TEST(ReportViewer, KeepsToTheReportsEdges) {
  RecordingBackend& backend =
      UseRecordingBackend(Keys({platform::kKeyUp, platform::kKeyLeft, kKeyEnd, kKeyDown, kKeyEsc}));
  ViewReport(NumberedLines(5, 80), "Short", [] {});
  EXPECT_EQ("line 1", backend.screens[1][1].substr(0, 6));
  EXPECT_EQ("line 1", backend.screens[4][1].substr(0, 6));  // five lines fit one screen
  EXPECT_EQ(std::string::npos, backend.screens[0][0].find("column"));
}

TEST(ReportViewer, HelpBoxRestoresTheReport) {
  RecordingBackend& backend = UseRecordingBackend(Keys({platform::FunctionKey(1), "x", kKeyEsc}));
  ViewReport(NumberedLines(30, 80), "Help", [] {});
  ASSERT_EQ(3u, backend.screens.size());
  EXPECT_NE(std::string::npos, backend.screens[1][10].find("F10             write the report to a file"));
  EXPECT_EQ(backend.screens[0], backend.screens[2]);
}

// The small company on disk, as the edit module writes it.
class KreportScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-krep-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    module_.work_file = dir_ + "/SMALL";
    module_.working_date = "06/14/19";
    module_.federal_table = dir_ + "/KELB3.FTX";
    company_ = testing::SmallCompany();
    ASSERT_TRUE(payroll::WriteSingleRecordFile(module_.federal_table, &company_.federal, sizeof company_.federal));
    ASSERT_TRUE(payroll::WriteSingleRecordFile(module_.work_file + ".EMR", &company_.employer,
                                               sizeof company_.employer));
    ASSERT_TRUE(payroll::WriteSingleRecordFile(module_.work_file + ".STX", &company_.state,
                                               sizeof company_.state));
    ASSERT_TRUE(payroll::WriteEmployeeFiles(module_.work_file, company_.employees));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string dir_;
  ReportModule module_;
  Company company_;
};

TEST_F(KreportScreenTest, SaveWritesTheDefaultFileAndAsksBeforeReplacingIt) {
  const std::string expected = dir_ + "/REPORTS/SMALL-register-2019-06-14.csv";
  UseRecordingBackend(Keys({"c", kKeyEnter, "x"}));
  SaveReport(module_, ReportKind::kRegister, Order::kCode, company_);
  ASSERT_TRUE(fs::exists(expected));
  EXPECT_EQ(0u, ReadWhole(expected).rfind("EmployeeNo,LastName,FirstName", 0));
  // Names, addresses and pay: for the operator's eyes only.
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(expected).permissions() & fs::perms::all);

  std::ofstream(expected, std::ios::binary) << "kept";
  RecordingBackend& no = UseRecordingBackend(Keys({"C", kKeyEnter, "n"}));
  SaveReport(module_, ReportKind::kRegister, Order::kCode, company_);
  EXPECT_EQ("kept", ReadWhole(expected));
  EXPECT_EQ(1, no.SoundCount(platform::SoundKind::kTone));
  EXPECT_NE(std::string::npos, no.screens.back()[24].find("The file exists. Replace it (Y/N)?"));

  UseRecordingBackend(Keys({"C", kKeyEnter, "y", "x"}));
  SaveReport(module_, ReportKind::kRegister, Order::kCode, company_);
  EXPECT_NE("kept", ReadWhole(expected));
}

TEST_F(KreportScreenTest, SaveRefusesSystemNamesAndTheCompanysOwnFilesAndCanBeCancelled) {
  const std::string data = ReadWhole(module_.work_file + ".DAT");
  // A report under another name that is in fact the company's data file.
  fs::create_symlink(module_.work_file + ".DAT", dir_ + "/linked.txt");
  struct Case {
    std::string typed;
    const char* message;
  };
  const Case cases[] = {
      {module_.work_file + ".DAT", "Not written: SMALL.DAT is a name the system uses"},
      {dir_ + "/KELB3.PWD", "Not written: KELB3.PWD is a name the system uses"},
      {dir_ + "/SMALL.PST", "Not written: SMALL.PST is a name the system uses"},
      {dir_ + "/register.csv", "Not written: the file name register.csv must end in .txt"},
      {dir_ + "/linked.txt", "That is one of the company's files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The typed name replaces the default.
    RecordingBackend& backend = UseRecordingBackend(Keys({"t", c.typed.c_str(), kKeyEnter, "x"}));
    SaveReport(module_, ReportKind::kRegister, Order::kCode, company_);
    EXPECT_NE(std::string::npos, backend.screens.back()[24].find(c.message))
        << backend.screens.back()[24];
  }
  EXPECT_EQ(data, ReadWhole(module_.work_file + ".DAT"));
  for (const char* never_written : {"/KELB3.PWD", "/SMALL.PST", "/register.csv"}) {
    EXPECT_FALSE(fs::exists(dir_ + never_written)) << never_written;
  }

  UseRecordingBackend(Keys({"p", kKeyEsc}));
  SaveReport(module_, ReportKind::kRegister, Order::kCode, company_);
  UseRecordingBackend(Keys({kKeyEsc}));
  SaveReport(module_, ReportKind::kRegister, Order::kCode, company_);
  EXPECT_FALSE(fs::exists(dir_ + "/REPORTS"));
}

TEST_F(KreportScreenTest, MenuRunsAReportInTheChosenOrderAndExits) {
  module_.menu = BuildReportMenu();
  module_.menu->SetDefault(kRegisterKey);
  // Enter on Register, "N" in the order box, Esc out of the viewer.
  RecordingBackend& backend = UseRecordingBackend(Keys({kKeyEnter, "n", kKeyEsc}));
  EXPECT_FALSE(MenuPass(module_));
  ASSERT_EQ(3u, backend.screens.size());
  EXPECT_NE(std::string::npos, backend.screens[0][14].find("Work file: " + module_.work_file));
  EXPECT_NE(std::string::npos, backend.screens[1][13].find("\"N\" - By last name, first"));
  const std::vector<std::string>& viewer = backend.screens[2];
  EXPECT_NE(std::string::npos, viewer[0].find("Payroll Register"));
  // By name: Adams, Moss, Zeta.
  EXPECT_EQ(0u, viewer[10].rfind("A0001  Adams, Bob", 0));
  EXPECT_EQ(0u, viewer[15].rfind("A0004  Moss, Di", 0));

  module_.menu->SetDefault(kExitKey);
  UseRecordingBackend(Keys({kKeyEnter}));
  EXPECT_TRUE(MenuPass(module_));
}

TEST_F(KreportScreenTest, The1099ReportAsksForItsThresholdFirst) {
  module_.menu = BuildReportMenu();
  struct Case {
    std::vector<platform::Key> typed;  // at the threshold prompt
    const char* subtitle;
    bool lists_di;  // Di (A0004) was paid 1,200.00
  };
  const Case cases[] = {
      {Keys({kKeyEnter}), "payees of 600.00 and more", true},  // the default of 2019
      {Keys({"1300", kKeyEnter}), "payees of 1,300.00 and more", false},
      {Keys({"-5", kKeyEnter, "1200", kKeyEnter}), "payees of 1,200.00 and more", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtitle);
    module_.menu->SetDefault(kNonEmployeeKey);
    std::vector<platform::Key> keys = Keys({kKeyEnter, "c"});
    keys.insert(keys.end(), c.typed.begin(), c.typed.end());
    keys.push_back(kKeyEsc);
    RecordingBackend& backend = UseRecordingBackend(keys);
    EXPECT_FALSE(MenuPass(module_));
    const std::vector<std::string>& viewer = backend.screens.back();
    std::string shown;
    for (const std::string& row : viewer) shown += row + "\n";
    EXPECT_NE(std::string::npos, shown.find(c.subtitle)) << shown;
    EXPECT_EQ(c.lists_di, shown.find("A0004  Moss, Di") != std::string::npos) << shown;
  }
  // Esc at the prompt runs no report.
  module_.menu->SetDefault(kNonEmployeeKey);
  RecordingBackend& backend = UseRecordingBackend(Keys({kKeyEnter, "c", kKeyEsc}));
  EXPECT_FALSE(MenuPass(module_));
  EXPECT_EQ(std::string::npos, backend.screens.back()[0].find("Non-Employee Payments"));
}

TEST_F(KreportScreenTest, OrderBoxEscapeRunsNoReport) {
  module_.menu = BuildReportMenu();
  module_.menu->SetDefault(kWageStatementsKey);
  RecordingBackend& backend = UseRecordingBackend(Keys({kKeyEnter, kKeyEsc}));
  EXPECT_FALSE(MenuPass(module_));
  EXPECT_EQ(2u, backend.screens.size());
}

TEST_F(KreportScreenTest, FileCheckNeedsTheEmployerAndEmployeeFiles) {
  RecordingBackend& all_there = UseRecordingBackend({});
  EXPECT_TRUE(CheckReportFiles(module_));
  EXPECT_EQ(0, all_there.SoundCount(platform::SoundKind::kTone));

  fs::remove(module_.work_file + ".STX");
  RecordingBackend& optional_missing = UseRecordingBackend({});
  EXPECT_TRUE(CheckReportFiles(module_));
  EXPECT_EQ(4, optional_missing.SoundCount(platform::SoundKind::kTone));  // one chirp

  fs::remove(payroll::EmployeeDataName(module_.work_file));
  RecordingBackend& required_missing = UseRecordingBackend(Keys({"x"}));
  EXPECT_FALSE(CheckReportFiles(module_));
  ASSERT_EQ(1u, required_missing.screens.size());  // help box 12 waits for its key
  EXPECT_NE(std::string::npos, required_missing.screens[0][14].find("Employee data file. - MISSING"));
  EXPECT_EQ(std::string(80, ' '), RowUtf8(15));
}

}  // namespace
}  // namespace reports
