#include "payroll_run/kelbwork.h"

#include <optional>
#include <string_view>

#include "common/colors.h"
#include "common/date.h"
#include "common/launch_code.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "common/title_block.h"
#include "common/workfile.h"
#include "payroll_data/company_guard.h"
#include "payroll_run/company_check.h"
#include "payroll_run/company_files.h"
#include "payroll_run/posting.h"
#include "payroll_run/prepare.h"
#include "platform/console.h"
#include "platform/os.h"

namespace payroll_run {
namespace {

constexpr int kMenuHelpRow = 16;
constexpr int kWorkFileRow = 15;
constexpr int kCautionLeft = 13;
constexpr int kCautionRight = 47;
constexpr int kCautionAnswerColumn = kCautionLeft + 20 - 1;  // window column 20
constexpr int kMessageRow = 25;
constexpr char kEnterKeyCharacter = 13;
constexpr common::TitleBlock kTitle{
    .system_name_left = 26,
    .menu_name = "Payroll Entry Menu",
    .menu_name_left = 28,
    .notice = "Pay period preparation, pay entry and posting for the small business"};

constexpr int kReminderRow = 13;
constexpr int kReminderColumn = 24;
constexpr int kTapKeyRow = 15;
constexpr int kTapKeyColumn = 28;
constexpr int kSummaryRow = 13;
constexpr int kSummaryColumn = 10;

bool CheckFiles(PayrollModule& module) {
  const std::string& federal_directory =
      module.federal_directory.empty() ? platform::ProgramDirectory() : module.federal_directory;
  return CheckCompanyFiles(common::WorkFileName(), module.company, federal_directory);
}

void ChangeWorkFile(PayrollModule& module) {
  screen::ClearToEndOfLine(1, kWorkFileRow, common::Colors().Regular());
  common::WorkFileName() =
      common::SelectWorkFile("*.EMR").substr(0, common::kWorkFileNameMaxLength);
  platform::ClearScreen(screen::TextAttr());
  // The menu goes on whatever the check reports: Enter and Add & post meet
  // the missing-files message if the operator insists.
  CheckFiles(module);
}

// Prepare, Enter and Add & post each hold the company's exclusive lock while
// they run, after the company passed the guard (an interrupted pass put back,
// the damage check); nullopt sends the operator back to the menu.
std::optional<platform::FileLock> GuardCompanyForCommand() {
  return payroll::GuardCompanyOnScreen(common::WorkFileName(), payroll::CompanyAccess::kWrite);
}

void PrepareCommand(PayrollModule& module) {
  const LastPrepare last = ReadLastPrepare(common::WorkFileName());
  if (last.date == common::WorkingDate() && !CautionBox(CautionKind::kSecondPrepare)) return;
  if (YearTotalsLeftFromLastYear(common::WorkFileName(), common::WorkingDate()) &&
      !CautionBox(CautionKind::kNewYear)) {
    return;
  }
  const std::optional<platform::FileLock> lock = GuardCompanyForCommand();
  if (!lock) return;
  SetCursorShape(kHiddenCursor);
  if (const std::optional<PrepareSummary> summary =
          PreparePeriod(common::WorkFileName(), common::WorkingDate())) {
    module.last_summary = PrepareSummaryLine(*summary);
  }
  module.PreparedThisRun = true;
  module.menu->SetDefault(kEnterKey);
}

void EnterCommand(PayrollModule& module) {
  if (!module.PreparedThisRun) {
    if (!CautionBox(CautionKind::kEnter)) {
      module.menu->SetDefault(kPrepareKey);
      return;
    }
    module.PreparedThisRun = true;
  }
  const std::optional<platform::FileLock> lock = GuardCompanyForCommand();
  if (!lock) return;
  CompanyFileCommand(kEntryCommand, common::WorkFileName(), common::WorkingDate(), module.company);
  SetCursorShape(kHiddenCursor);
  const std::uint8_t regular = common::Colors().Regular();
  screen::WriteAt(kReminderColumn, kReminderRow, "Do Not Forget To ADD The Totals", regular);
  screen::WriteAt(kTapKeyColumn, kTapKeyRow, "Tap any key to continue", regular);
  screen::WaitForAnyKey();
  screen::ClearToEndOfLine(kReminderColumn, kReminderRow, regular);
  screen::ClearToEndOfLine(kTapKeyColumn, kTapKeyRow, regular);
  module.menu->SetDefault(kAddPostKey);
}

void AddAndPostCommand(PayrollModule& module) {
  const std::optional<platform::FileLock> lock = GuardCompanyForCommand();
  if (!lock) return;
  if (const std::optional<int> posted = CompanyFileCommand(
          kPostingCommand, common::WorkFileName(), common::WorkingDate(), module.company)) {
    module.last_summary = PostingSummaryLine(*posted, common::WorkingDate());
  }
  // The cycle starts again: Prepare in the Pay list, Exit on the bar.
  module.menu->SetDefault(kPrepareKey);
  module.menu->SetDefault(kExitBarKey);
}

}  // namespace

std::unique_ptr<screen::Menu> BuildPayrollMenu() {
  auto menu = std::make_unique<screen::Menu>(common::Colors().MenuColors(),
                                             screen::MenuOptions{false, true, false});
  menu->BeginLevel(screen::Orientation::kHorizontal, 27, 17, screen::kDoubleFrame, "",
                   kMenuHelpRow);

  menu->AddItem("Pay", 2, 1, kPayBarKey, "Payroll file prep, data entry and posting routines");
  menu->BeginLevel(screen::Orientation::kVertical, 29, 19, screen::kJoinedDoubleFrame, "",
                   kMenuHelpRow);
  menu->AddItem("Prepare", 1, 1, kPrepareKey,
                "Prepare file for payroll data, MUST be done before entering hours, etc.");
  menu->AddItem("Enter", 2, 1, kEnterKey,
                "Enter payroll data for this pay period, eg. hours, commission, etc.");
  menu->AddItem("Add & post", 3, 1, kAddPostKey,
                "Add the totals and post the figures to the MTD, QTD and YTD");
  menu->EndLevel();

  menu->AddItem("Utilities", 7, 1, kUtilitiesBarKey, "Routines to change date, filename, etc.");
  menu->BeginLevel(screen::Orientation::kVertical, 33, 19, screen::kJoinedDoubleFrame, "",
                   kMenuHelpRow);
  menu->AddItem("Date", 1, 1, kDateKey, "Change the date");
  menu->AddItem("Filename", 2, 1, kFilenameKey, "Select a different file to work on");
  menu->EndLevel();

  menu->AddItem("Exit", 18, 1, kExitBarKey,
                "Return to main menu module to print reports or edit data files");
  menu->BeginLevel(screen::Orientation::kVertical, 42, 19, screen::kJoinedDoubleFrame, "",
                   kMenuHelpRow);
  menu->AddItem("Stay", 1, 1, kStayKey, "Stay in payroll module do not exit");
  menu->AddItem("Exit", 2, 1, kExitKey, "Exit payroll entry and return to main menu");
  menu->EndLevel();

  menu->EndLevel();
  return menu;
}

void SetCursorShape(const CursorShape& shape) {
  platform::ShowCursor(shape.start_line != kHiddenCursor.start_line);
}

bool StartUp(PayrollModule& module) {
  platform::ClearScreen(screen::TextAttr());

  module.display_kind = platform::DisplayKind();
  module.exit_cursor = module.display_kind == 'M' ? CursorShape{11, 12} : CursorShape{6, 7};
  module.normal_cursor = module.exit_cursor;

  common::LoadColorScheme(module.display_kind);
  screen::SetTextAttr(common::Colors().Regular());
  common::ReadWorkingDate();  // at most 20 characters, as the date file gives them
  common::ReadWorkFileName();

  // A missing file ends the program at once; the check has already shown
  // its warning and cleared the screen.
  if (!CheckFiles(module)) return false;

  SetCursorShape(kHiddenCursor);
  module.menu = BuildPayrollMenu();
  module.menu->SetDefault(kExitBarKey);
  return true;
}

void DrawTitleScreen() {
  common::DrawTitleBlock(kTitle, common::Colors().Help());
  screen::WriteAt(1, kWorkFileRow, "Work file: " + common::WorkFileName(),
                  common::Colors().Regular());
}

void Dispatch(PayrollModule& module, int key) {
  switch (key) {
    case kPrepareKey:
      PrepareCommand(module);
      break;
    case kEnterKey:
      EnterCommand(module);
      break;
    case kAddPostKey:
      AddAndPostCommand(module);
      break;
    case kDateKey:
      common::ConfirmDate(false);
      break;
    case kFilenameKey:
      ChangeWorkFile(module);
      break;
    default:
      // The bar items, Stay and Exit: nothing to do here; Exit is judged by
      // the loop.
      break;
  }
}

bool MenuPass(PayrollModule& module) {
  DrawTitleScreen();
  const std::uint8_t regular = common::Colors().Regular();
  if (!module.last_summary.empty()) {
    screen::WriteAt(kSummaryColumn, kSummaryRow, module.last_summary, regular);
  }
  // Commands and boxes may leave the cursor shown; the menu has none.
  SetCursorShape(kHiddenCursor);
  const screen::MenuChoice choice = module.menu->Run();
  module.selection_key = choice.selection_key;
  module.choice = choice.key;
  // Erasing the menu puts back what lay beneath it, the summary included:
  // clear the summary after that.
  module.menu->Erase(false);
  if (!module.last_summary.empty()) {
    screen::ClearToEndOfLine(kSummaryColumn, kSummaryRow, regular);
    module.last_summary.clear();
  }
  Dispatch(module, module.choice);
  // Only Enter on "Exit" under "Exit" leaves; a pick letter or Esc does not.
  return module.selection_key == kEnterKeyCharacter && module.choice == kExitKey;
}

void MenuLoop(PayrollModule& module) {
  while (!MenuPass(module)) {
  }
}

void WayOut(const PayrollModule& module) {
  SetCursorShape(module.exit_cursor);
  const std::uint8_t attr = static_cast<std::uint8_t>((screen::TextAttr() & 0xF0) | 7);
  screen::SetTextAttr(attr);
  platform::ClearScreen(attr);
  platform::SetCursor(1, 1);
  platform::Present();
}

int RunPayrollModule() {
  PayrollModule module;
  if (StartUp(module)) {
    MenuLoop(module);
    WayOut(module);
  }
  return 0;
}

const std::vector<std::string>& CautionBoxLines(CautionKind kind) {
  static const std::vector<std::string> enter_lines = {
      "╔═════════════════════════════════╗",
      "║                                 ║",
      "║  CAUTION * CAUTION * CAUTION    ║",
      "║                                 ║",
      "║  You should run the prepare     ║",
      "║  selection before entering the  ║",
      "║  payroll data.  If you did this ║",
      "║  earlier and left to edit and   ║",
      "║  are returning to enter the     ║",
      "║  data, you may.                 ║",
      "║                                 ║",
      "║  If you want to override this   ║",
      "║  warning, enter \"YES\" below.    ║",
      "║                                 ║",
      "║  Do you want to continue with   ║",
      "║  this routine ?                 ║",
      "║                                 ║",
      "╚═════════════════════════════════╝",
  };
  static const std::vector<std::string> second_prepare_lines = {
      "╔═════════════════════════════════╗",
      "║                                 ║",
      "║  CAUTION * CAUTION * CAUTION    ║",
      "║                                 ║",
      "║  You already ran prepare once   ║",
      "║  for this file on todays date.  ║",
      "║  Are you sure that you want to  ║",
      "║  run prepare again?             ║",
      "║                                 ║",
      "║  If you want to override this   ║",
      "║  warning, enter \"YES\" below.    ║",
      "║                                 ║",
      "║  Do you want to continue with   ║",
      "║  this routine ?                 ║",
      "║                                 ║",
      "╚═════════════════════════════════╝",
  };
  static const std::vector<std::string> new_year_lines = {
      "╔═════════════════════════════════╗",
      "║                                 ║",
      "║  CAUTION * CAUTION * CAUTION    ║",
      "║                                 ║",
      "║  The working date is in a new   ║",
      "║  year, but last year's totals   ║",
      "║  are still on file.  Run the    ║",
      "║  Utility/Rework of KELBEDIT     ║",
      "║  first: it makes a dated        ║",
      "║  backup, then clears them.      ║",
      "║                                 ║",
      "║  To prepare anyway, enter \"YES\" ║",
      "║  below.                         ║",
      "║                                 ║",
      "║  Do you want to continue with   ║",
      "║  this routine ?                 ║",
      "║                                 ║",
      "╚═════════════════════════════════╝",
  };
  if (kind == CautionKind::kNewYear) return new_year_lines;
  return kind == CautionKind::kEnter ? enter_lines : second_prepare_lines;
}

bool CautionBox(const std::vector<std::string>& box_lines, int bottom_row, int answer_row) {
  const common::ColorScheme& colors = common::Colors();
  const std::uint8_t help = colors.Help();
  screen::OpenWindow(kCautionLeft, 1, kCautionRight, bottom_row, false, true, true, help, help,
                     help, "");
  int row = 1;
  for (const std::string& line : box_lines) screen::WriteUtf8At(kCautionLeft, row++, line, help);
  platform::Bell();

  // The answer starts as "NO" on every call, so only a typed YES proceeds.
  std::string answer = "NO";
  int last_key = 0;
  int cursor_position = 0;
  screen::EditField('W', kCautionAnswerColumn, answer_row, kMessageRow, colors.Regular(),
                    colors.Entered(), last_key, cursor_position, answer, ">>>");
  SetCursorShape(CursorShape{});
  screen::EditField('C', kCautionAnswerColumn, answer_row, kMessageRow, colors.Regular(),
                    colors.Entered(), last_key, cursor_position, answer, ">>>");

  SetCursorShape(kHiddenCursor);
  screen::EraseTopWindow();
  return answer == "YES";
}

bool CautionBox(CautionKind kind) {
  if (kind == CautionKind::kNewYear) return CautionBox(CautionBoxLines(kind), 18, 16);
  return kind == CautionKind::kEnter ? CautionBox(CautionBoxLines(kind), 18, 16)
                                     : CautionBox(CautionBoxLines(kind), 16, 14);
}

}  // namespace payroll_run
