#include "payroll_run/kelbwork.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/colors.h"
#include "common/date.h"
#include "common/screen/window.h"
#include "common/store/store.h"
#include "common/workfile.h"
#include "payroll_data/demo_company.h"
#include "payroll_run/posting.h"
#include "platform/console.h"
#include "platform/os.h"

namespace payroll_run {
namespace {

using platform::Key;

std::string Row(int row) { return platform::TheScreen().RowText(row); }

std::vector<std::string> AllRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= platform::kRows; ++row) rows.push_back(Row(row));
  return rows;
}

// A test that stops a dialog by running out of keys leaves its windows open.
void CloseAllWindows() {
  while (screen::WindowCount() > 0) screen::EraseTopWindow();
}

TEST(CautionBox, RowsAreThirtyFiveColumnsWide) {
  for (CautionKind kind : {CautionKind::kEnter, CautionKind::kSecondPrepare}) {
    for (const std::string& line : CautionBoxLines(kind)) {
      EXPECT_EQ(35u, platform::Utf8ToCp437(line).size()) << line;
    }
  }
  EXPECT_EQ(18u, CautionBoxLines(CautionKind::kEnter).size());
  EXPECT_EQ(16u, CautionBoxLines(CautionKind::kSecondPrepare).size());
}

TEST(CautionBox, OnlyYesProceeds) {
  struct Case { const char* name; CautionKind kind; const char* keys; bool proceeds; };
  const Case cases[] = {
      {"lower-case yes", CautionKind::kEnter, "yes\r", true},
      {"YES", CautionKind::kSecondPrepare, "YES\r", true},
      {"Y", CautionKind::kEnter, "Y\r", false},
      {"NO left as it was", CautionKind::kEnter, "\r", false},
      {"Esc", CautionKind::kSecondPrepare, "\x1b", false},
      {"YE", CautionKind::kSecondPrepare, "YE\r", false},
      {"blank first", CautionKind::kEnter, " YE\r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::Colors() = common::ColorScheme{};
    platform::TestBackend& backend = platform::UseTestBackend();
    platform::TheScreen().Write(1, 5, "under the box", 7);
    platform::ShowCursor(false);
    const std::vector<std::string> before = AllRows();
    backend.AddText(c.keys);
    EXPECT_EQ(c.proceeds, CautionBox(c.kind));
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kBell));
    EXPECT_EQ(before, AllRows());
    EXPECT_EQ(0, screen::WindowCount());
    EXPECT_FALSE(platform::TheScreen().cursor_visible);
  }
}

TEST(CautionBox, DrawsTheBoxAndAsksBelowIt) {
  struct Case { CautionKind kind; int answer_row; };
  for (const Case& c : {Case{CautionKind::kEnter, 16}, Case{CautionKind::kSecondPrepare, 14}}) {
    SCOPED_TRACE(c.answer_row);
    common::Colors() = common::ColorScheme{};
    common::Colors().HelpFg = 14;
    common::Colors().HelpBg = 1;
    platform::UseTestBackend();
    EXPECT_THROW(CautionBox(c.kind), platform::KeysExhausted);
    int row = 1;
    for (const std::string& line : CautionBoxLines(c.kind)) {
      if (row != c.answer_row) {
        EXPECT_EQ(platform::Utf8ToCp437(line), Row(row).substr(12, 35)) << "row " << row;
      }
      EXPECT_EQ(common::MakeAttr(14, 1), platform::TheScreen().At(13, row).attr);
      ++row;
    }
    EXPECT_EQ("NO ", Row(c.answer_row).substr(31, 3));
    EXPECT_TRUE(platform::TheScreen().cursor_visible);
    CloseAllWindows();
  }
}

TEST(TitleScreen, RowsAndWorkFileLine) {
  common::Colors() = common::ColorScheme{};
  common::Colors().HelpFg = 15;
  common::Colors().HelpBg = 4;
  common::WorkFileName() = "C:\\PAYROLL\\ACME";
  platform::UseTestBackend();
  DrawTitleScreen();
  const std::string box_line = "\xBA" + std::string(77, ' ') + "\xBA ";
  const std::string bar(77, '\xCD');
  EXPECT_EQ("\xC9" + bar + "\xBB ", Row(3));
  EXPECT_EQ("\xBA" + std::string(26, ' ') + "KELB 3 Payroll System" + std::string(30, ' ') + "\xBA ",
            Row(4));
  EXPECT_EQ(box_line, Row(5));
  EXPECT_EQ("\xBA" + std::string(28, ' ') + "Payroll Entry Menu" + std::string(31, ' ') + "\xBA ",
            Row(6));
  EXPECT_EQ(box_line, Row(7));
  EXPECT_EQ('\xBA', Row(8)[0]);
  EXPECT_EQ('\xBA', Row(8)[78]);
  EXPECT_EQ(box_line, Row(9));
  EXPECT_EQ("\xC8" + bar + "\xBC ", Row(10));
  EXPECT_EQ(common::MakeAttr(15, 4), platform::TheScreen().At(40, 8).attr);
  EXPECT_EQ("Work file: C:\\PAYROLL\\ACME", Row(15).substr(0, 26));
  EXPECT_EQ(7, platform::TheScreen().At(1, 15).attr);
}

TEST(MenuLoop, EndsOnlyOnEnterOnExitUnderExit) {
  const Key enter = platform::kKeyEnter;
  const Key down = platform::kKeyDown;
  struct Case { const char* name; std::vector<Key> keys; int passes; };
  const Case cases[] = {
      {"Enter on Exit/Exit", {enter, down, enter}, 1},
      {"pick letter does not leave", {enter, platform::KeyOf('E'), enter}, 2},
      {"Esc on the bar does not leave", {platform::kKeyEsc, enter, down, enter}, 2},
      {"Stay does not leave", {enter, enter, down, enter}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::Colors() = common::ColorScheme{};
    platform::TestBackend& backend = platform::UseTestBackend(c.keys);
    PayrollModule module;
    module.menu = BuildPayrollMenu();
    module.menu->SetDefault(kExitBarKey);
    int passes = 1;
    while (!MenuPass(module)) ++passes;
    EXPECT_EQ(c.passes, passes);
    EXPECT_EQ(kExitKey, module.choice);
    EXPECT_EQ(13, module.selection_key);
    EXPECT_EQ(0u, backend.keys_left());
  }
}

TEST(MenuLoop, ShowsBarAndHelpLine) {
  common::Colors() = common::ColorScheme{};
  platform::UseTestBackend();
  PayrollModule module;
  module.menu = BuildPayrollMenu();
  module.menu->SetDefault(kExitBarKey);
  EXPECT_THROW(MenuPass(module), platform::KeysExhausted);
  EXPECT_EQ("Return to main menu module to print reports or edit data files",
            Row(16).substr(0, 62));
  EXPECT_EQ("\xC9", Row(17).substr(26, 1));
  EXPECT_NE(std::string::npos, Row(18).find("Pay  Utilities  Exit"));
  module.menu.reset();
  CloseAllWindows();
}

// Keeps the rows of the screen each time a key is read, so a test can see
// what the operator saw when pressing it.
class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  Key ReadKey(const platform::Screen& screen) override {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kRows; ++row) rows.push_back(screen.RowText(row));
    shown.push_back(rows);
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::vector<std::string>> shown;  // shown[k][r - 1]: row r at key k
};

RecordingBackend& UseRecordingBackend(const std::string& keys = "") {
  auto backend = std::make_unique<RecordingBackend>();
  backend->AddText(keys);
  RecordingBackend& ref = *backend;
  platform::InstallBackend(std::move(backend));
  return ref;
}

// Start-up and the utilities read and write their files in the current
// directory: these tests run in a fresh one, which holds the demo company
// under the work-file name KELB and the federal table.
class FrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }
  void SetUp() override {
    std::string pattern = "/tmp/kfXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    common::Colors() = common::ColorScheme{};
    common::WorkFileName() = "KELB";
    common::WorkingDate() = "04/05/91";
    std::string error;
    ASSERT_TRUE(payroll::MakeDemoCompany("KELB", (dir_ / "KELB3.FTX").string(), error)) << error;
  }
  // A module as start-up leaves it, with the federal table beside the company.
  void SetUpModule(PayrollModule& module) const {
    module.federal_directory = dir_.string() + "/";
    module.menu = BuildPayrollMenu();
    module.menu->SetDefault(kExitBarKey);
  }
  // The key value the menu hands back for Enter alone: with a list pulled
  // down, its current item.
  static int ChoiceOnEnter(PayrollModule& module) {
    auto& backend = static_cast<platform::TestBackend&>(platform::TheBackend());
    backend.AddKeys({platform::kKeyEnter});
    const int key = module.menu->Run().key;
    module.menu->Erase(false);
    return key;
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }
  std::string Contents(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

TEST_F(FrameTest, StartUpAndWayOutFollowTheDisplayKind) {
  struct Case { char kind; int exit_start; int exit_end; };
  for (const Case& c : {Case{'M', 11, 12}, Case{'C', 6, 7}}) {
    SCOPED_TRACE(c.kind);
    platform::UseTestBackend({}, c.kind);
    platform::TheScreen().Write(1, 1, "left over", 0x1F);
    PayrollModule module;
    module.federal_directory = dir_.string() + "/";
    ASSERT_TRUE(StartUp(module));
    EXPECT_EQ(c.kind, module.display_kind);
    EXPECT_EQ(c.exit_start, module.exit_cursor.start_line);
    EXPECT_EQ(c.exit_end, module.exit_cursor.end_line);
    EXPECT_FALSE(module.PreparedThisRun);
    EXPECT_EQ(payroll::DemoEmployer().EmployerName.str(),
              module.company.employer.EmployerName.str());
    EXPECT_DOUBLE_EQ(payroll::DemoFederalTable().FicaRate, module.company.federal.FicaRate);
    ASSERT_NE(nullptr, module.menu);
    EXPECT_EQ(std::string(80, ' '), Row(1));
    EXPECT_FALSE(platform::TheScreen().cursor_visible);

    WayOut(module);
    EXPECT_TRUE(platform::TheScreen().cursor_visible);
    for (int row = 1; row <= platform::kRows; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
    EXPECT_EQ(7, platform::TheScreen().At(1, 1).attr & 0x0F);
  }
}

TEST_F(FrameTest, UtilitiesDateAndFilename) {
  platform::TestBackend& backend = platform::UseTestBackend();
  PayrollModule module;
  SetUpModule(module);
  backend.AddText("n061593\rY");
  Dispatch(module, kDateKey);
  EXPECT_EQ("06/15/93", common::WorkingDate());
  EXPECT_EQ("06/15/93\r\n", Contents("KELB3.TDY"));

  DrawTitleScreen();
  backend.AddText("SHOP\x1b");
  Dispatch(module, kFilenameKey);
  // Esc aborts: the company in use stays, whatever was typed.
  EXPECT_EQ("KELB", common::WorkFileName());
  EXPECT_EQ("KELB\r\n", Contents("KELB3.FIL"));
  for (int row = 1; row <= platform::kRows; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
  EXPECT_EQ(0u, backend.keys_left());
  EXPECT_FALSE(module.PreparedThisRun);
}

TEST_F(FrameTest, StartUpEndsWhenACompanyFileIsMissing) {
  std::filesystem::remove("KELB.LTX");
  RecordingBackend& backend = UseRecordingBackend(" ");
  PayrollModule module;
  module.federal_directory = dir_.string() + "/";
  EXPECT_FALSE(StartUp(module));
  ASSERT_EQ(1u, backend.shown.size());  // the key of the warning box
  EXPECT_EQ("Local tax tables file. - MISSING", backend.shown[0][14 - 1].substr(12, 32));
  EXPECT_EQ(nullptr, module.menu);
  for (int row = 1; row <= platform::kRows; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
}

TEST_F(FrameTest, FilenameChecksTheNewCompanyAndTheMenuGoesOn) {
  std::filesystem::remove("KELB.DAT");
  RecordingBackend& backend = UseRecordingBackend("\x1b ");  // Esc in the dialog, a key for the box
  PayrollModule module;
  SetUpModule(module);
  module.PreparedThisRun = true;
  Dispatch(module, kFilenameKey);
  EXPECT_EQ(0u, backend.keys_left());
  ASSERT_EQ(2u, backend.shown.size());
  EXPECT_EQ("Employee data file. - MISSING", backend.shown[1][16 - 1].substr(12, 29));
  EXPECT_TRUE(module.PreparedThisRun);
}

TEST_F(FrameTest, PrepareAsksFirstOnlyWhenItRanOnTheWorkingDate) {
  struct Case {
    const char* name;
    const char* last_prepare;  // the MPD file, nullptr for none
    const char* keys;
    bool prepares;
  };
  // A ninth character in the MPD line shows whether it was rewritten.
  const Case cases[] = {
      {"first preparation", nullptr, "", true},
      {"prepared on another day", "04/04/91x\r\n", "", true},
      {"same day, yes typed in lower case", "04/05/91x\r\n", "yes\r", true},
      {"same day, Y", "04/05/91x\r\n", "Y\r", false},
      {"same day, NO left", "04/05/91x\r\n", "\r", false},
      // A Prepare in a later year while an employee still has a year total
      // asks first, naming the year-end rework; with none it goes ahead.
      {"later year, no year totals", "12/20/90x\r\n", "", true},
      {"new year, NO left", "12/20/90x\r\n", "\r", false},
      {"new year, YES", "12/20/90x\r\n", "YES\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("KELB.MPD");
    if (c.last_prepare != nullptr) std::ofstream("KELB.MPD", std::ios::binary) << c.last_prepare;
    if (std::string(c.name).starts_with("new year")) {
      store::DataFile data;
      store::OpenFile(data, "KELB.DAT", payroll::kEmployeeRecordLength);
      payroll::EmployeeRecord record{};
      store::GetRec(data, 2, &record);
      record.BonusPay.YTD = 25.0;
      store::PutRec(data, 2, &record);
      store::CloseFile(data);
    }
    RecordingBackend& recording = UseRecordingBackend(c.keys);
    PayrollModule module;
    SetUpModule(module);
    module.menu->SetDefault(kPrepareKey);

    Dispatch(module, kPrepareKey);

    EXPECT_EQ(0u, recording.keys_left());
    const bool new_year = std::string(c.name).starts_with("new year");
    bool box_shown = false;
    for (const auto& rows : recording.shown) {
      for (const std::string& row : rows) {
        box_shown = box_shown || row.find("Utility/Rework of KELBEDIT") != std::string::npos;
      }
    }
    EXPECT_EQ(new_year, box_shown);
    EXPECT_EQ(c.prepares ? "04/05/91\r\n" : c.last_prepare, Contents("KELB.MPD"));
    EXPECT_EQ(c.prepares, module.PreparedThisRun);
    EXPECT_EQ(c.prepares ? kEnterKey : kPrepareKey, ChoiceOnEnter(module));
  }
}

TEST_F(FrameTest, EnterIsGuardedByItsCautionUntilPreparedThisRun) {
  struct Case {
    const char* name;
    bool prepared;
    bool local_table_missing;
    const char* keys;
    bool enters;
  };
  const Case cases[] = {
      // With the local table gone, opening the files would ask for a key
      // that is not there: declining opens nothing.
      {"caution declined", false, true, "\r", false},
      // Into the lookup in code order and straight out with Quit; the
      // module was not started, so its federal tables are of no known year:
      // Enter says so first.
      {"caution overridden", false, false, "yes\r\rcq ", true},
      // The order choice abandoned.
      {"after Prepare in this run", true, false, "\rx ", true},
      {"files missing", true, true, "x ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.local_table_missing) {
      std::filesystem::rename("KELB.LTX", "KELB.LTX.SAVED");
    }
    RecordingBackend& backend = UseRecordingBackend(c.keys);
    PayrollModule module;
    SetUpModule(module);
    module.menu->SetDefault(kEnterKey);
    module.PreparedThisRun = c.prepared;

    Dispatch(module, kEnterKey);

    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(c.enters, module.PreparedThisRun);
    if (c.enters) {
      const std::vector<std::string>& reminder = backend.shown.back();
      EXPECT_EQ("Do Not Forget To ADD The Totals", reminder[13 - 1].substr(23, 31));
      EXPECT_EQ("Tap any key to continue", reminder[15 - 1].substr(27, 23));
      EXPECT_EQ(std::string(80, ' '), Row(13));
      EXPECT_EQ(std::string(80, ' '), Row(15));
    }
    EXPECT_EQ(c.local_table_missing && c.enters,
              backend.shown.front()[25 - 1].find("Employee files missing") != std::string::npos);
    int year_lines = 0;
    for (const std::vector<std::string>& screen : backend.shown) {
      if (screen[24 - 1].find("an unknown year; the working date is in 1991:") !=
          std::string::npos) {
        ++year_lines;
      }
    }
    EXPECT_EQ(c.enters && !c.local_table_missing ? 1 : 0, year_lines);
    EXPECT_EQ(c.enters ? kAddPostKey : kPrepareKey, ChoiceOnEnter(module));
    if (c.local_table_missing) {
      std::filesystem::rename("KELB.LTX.SAVED", "KELB.LTX");
    }
  }
}

// The screen and cursor as each key was read.
class WatchingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    rows.push_back(screen.RowText(13));
    cursor_shown.push_back(screen.cursor_visible);
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::string> rows;  // row 13
  std::vector<bool> cursor_shown;
};

// After Prepare, after Add & post and after a command that met missing
// files, the menu shows what was done (until the next choice) and no cursor.
TEST_F(FrameTest, TheMenuSaysWhatTheLastCommandDidWithTheCursorHidden) {
  struct Case {
    const char* what;
    std::vector<platform::Key> keys;  // from the bar on Exit
    std::vector<platform::Key> next;  // the next pass: back to a choice
    std::string summary;
  };
  const platform::Key esc = platform::kKeyEsc;
  // Prepare leaves the Pay list pulled down on Enter: Esc closes it, and a
  // second Esc makes the choice.
  const Case cases[] = {
      {"Prepare", {platform::KeyOf('p'), platform::KeyOf('p')}, {esc, esc},
       "Prepared 8 employees: month and quarter totals cleared"},
      {"Add & post", {platform::KeyOf('p'), platform::KeyOf('a')}, {esc},
       "Posted 8 employees for 04/05/91"},
      {"missing files", {platform::KeyOf('p'), platform::KeyOf('a'), platform::KeyOf('x')}, {esc},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.summary.empty()) std::filesystem::remove(dir_ / "KELB.LTX");
    std::ofstream(dir_ / "KELB.MPD", std::ios::binary) << "03/28/91\r\n";
    auto watching = std::make_unique<WatchingBackend>(c.keys);
    WatchingBackend& backend = *watching;
    platform::UseTestBackend();
    platform::InstallBackend(std::move(watching));
    PayrollModule module;
    SetUpModule(module);
    EXPECT_FALSE(MenuPass(module));
    const std::size_t next_menu = backend.rows.size();
    ASSERT_EQ(c.keys.size(), next_menu);
    backend.AddKeys(c.next);
    EXPECT_FALSE(MenuPass(module));
    const std::size_t menu_after = backend.rows.size();
    ASSERT_EQ(next_menu + c.next.size(), menu_after);
    backend.AddKeys({esc});
    EXPECT_FALSE(MenuPass(module));
    std::string expected = std::string(9, ' ') + c.summary;
    expected.resize(80, ' ');
    EXPECT_EQ(expected, backend.rows[next_menu]);
    EXPECT_EQ(std::string(80, ' '), backend.rows[menu_after]) << "gone after that choice";
    for (std::size_t k = 0; k < backend.cursor_shown.size(); ++k) {
      // The one key the missing-files line waits for is not the menu's.
      if (c.summary.empty() && k == 2) continue;
      EXPECT_FALSE(backend.cursor_shown[k]) << "key " << k;
    }
  }
}

TEST_F(FrameTest, AddAndPostPostsAndLeavesExitAndPrepareCurrent) {
  platform::TestBackend& backend = platform::UseTestBackend();
  PayrollModule module;
  SetUpModule(module);
  module.menu->SetDefault(kAddPostKey);

  Dispatch(module, kAddPostKey);
  EXPECT_EQ("04/05/91\r\n", Contents(AddMarkerFileName("KELB").c_str()));

  // The bar stands on Exit with its list closed: Enter opens it.
  backend.AddKeys({platform::kKeyEnter, platform::kKeyDown, platform::kKeyEnter});
  EXPECT_EQ(kExitKey, module.menu->Run().key);
  module.menu->Erase(false);
  // The Pay list stands on Prepare again.
  backend.AddKeys({platform::kKeyEsc, platform::KeyOf('p'), platform::kKeyEnter});
  EXPECT_EQ(kPrepareKey, module.menu->Run().key);
  module.menu->Erase(false);
  EXPECT_EQ(0u, backend.keys_left());
}

}  // namespace
}  // namespace payroll_run
