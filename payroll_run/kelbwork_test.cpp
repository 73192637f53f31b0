#include "payroll_run/kelbwork.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/colors.h"
#include "common/date.h"
#include "common/screen/window.h"
#include "common/workfile.h"
#include "platform/console.h"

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

TEST(IsLaunchCode, OnlyTheExactCode) {
  struct Case { std::vector<const char*> args; bool accepted; };
  const Case cases[] = {
      {{"KELBWORK", "4711"}, true},
      {{"KELBWORK", "4711", "extra"}, true},
      {{"KELBWORK"}, false},
      {{"KELBWORK", ""}, false},
      {{"KELBWORK", "4711x"}, false},
      {{"KELBWORK", " 4711"}, false},
      {{"KELBWORK", "4712"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    EXPECT_EQ(c.accepted, IsLaunchCode(static_cast<int>(c.args.size()), c.args.data()));
  }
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

// Start-up and the utilities read and write their files in the current
// directory: these tests run in a fresh one.
class FrameTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/kfXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    common::Colors() = common::ColorScheme{};
    common::WorkFileName() = "KELB";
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
    ASSERT_TRUE(StartUp(module));
    EXPECT_EQ(c.kind, module.display_kind);
    EXPECT_EQ(c.exit_start, module.exit_cursor.start_line);
    EXPECT_EQ(c.exit_end, module.exit_cursor.end_line);
    EXPECT_FALSE(module.PreparedThisRun);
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
  backend.AddText("n061593\rY");
  Dispatch(module, kDateKey);
  EXPECT_EQ("06/15/93", common::WorkingDate());
  EXPECT_EQ("06/15/93\r\n", Contents("KELB3.TDY"));

  common::WorkFileName() = "ACME";
  DrawTitleScreen();
  backend.AddText("\x1b");
  Dispatch(module, kFilenameKey);
  EXPECT_EQ("KELB", common::WorkFileName());
  EXPECT_EQ("KELB\r\n", Contents("KELB3.FIL"));
  for (int row = 1; row <= platform::kRows; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
  EXPECT_EQ(0u, backend.keys_left());
  EXPECT_FALSE(module.PreparedThisRun);
}

}  // namespace
}  // namespace payroll_run
