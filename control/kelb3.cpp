#include "control/kelb3.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "common/colors.h"
#include "common/date.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "common/title_block.h"
#include "common/workfile.h"
#include "control/master_password.h"
#include "platform/console.h"
#include "platform/os.h"

namespace control {
namespace {

constexpr int kMaxOpenAttempts = 20;
constexpr int kNeededOpenAttempts = 10;
constexpr int kWorkFileRow = 13;
constexpr int kMenuHelpRow = 14;
constexpr char kColorFileName[] = "COLORS.INF";
constexpr common::TitleBlock kTitle{
    .system_name_left = 26,
    .version_tag = " Ver 3.2",
    .menu_name = "Main Control Menu",
    .menu_name_left = 28,
    .notice = "Pay runs, reports, company data, backup and export for the small business"};

std::uint8_t Regular() { return common::Colors().Regular(); }

void ClearRows(int first, int last) {
  for (int row = first; row <= last; ++row) screen::ClearToEndOfLine(1, row, Regular());
}

// Fewer than 9 files open at once: the two lines and the end of the
// program. The lines are also kept for standard error, since the terminal
// is given back (and the screen with them) as the program ends.
bool OpenFilesCheck(ControlProgram& program) {
  if (CountOpenAttempts(program.null_device) >= kNeededOpenAttempts) return true;
  static constexpr const char* kLines[] = {
      "You must change your CONFIG.SYS file before using KELB 3.",
      "You must have the line FILES = 16 as a mimimum in the CONFIG.SYS file.",
  };
  platform::Bell();
  platform::ClearScreen(Regular());
  screen::WriteAt(1, 1, kLines[0], Regular());
  screen::WriteAt(1, 2, kLines[1], Regular());
  platform::Present();
  program.exit_message = std::string(kLines[0]) + "\n" + kLines[1] + "\n";
  return false;
}

// The second wrong password of a run ends the program: it says why once the
// terminal is given back, and fails.
bool EndForWrongPasswords(ControlProgram& program) {
  program.exit_message = "KELB3: two wrong passwords; the program ends.\n";
  program.exit_status = 1;
  return false;
}

// Before a module starts the menu is taken off and the cursor shown; after
// it the cursor is hidden and the whole screen drawn again.
void Launch(ControlProgram& program, int key, screen::Menu* menu) {
  const std::optional<ModuleCommand> command = ModuleCommandForKey(key);
  if (!command) return;
  if (menu != nullptr) menu->Erase();
  screen::ShowCursor();
  StartModule(LaunchPlace{program.module_directory, program.system_directory,
                          program.free_memory_kb},
              *command);
  screen::HideCursor();
  platform::ClearScreen(Regular());
  // A module may have chosen another company (its own Filename utility
  // writes KELB3.FIL); the work-file line shows the one the next module
  // will work on.
  common::WorkFileName() =
      common::ReadWorkFileFile(program.system_directory + common::kWorkFileFileName);
}

}  // namespace

ControlProgram SystemControlProgram() {
  ControlProgram program;
  program.system_directory = platform::ProgramDirectory();
  program.module_directory = platform::ExecutableDirectory();
  program.free_memory_kb = FreeMemoryKb();
  return program;
}

int CountOpenAttempts(const std::string& device) {
  std::vector<int> opened;
  int attempts = 0;
  while (attempts < kMaxOpenAttempts) {
    ++attempts;
    const int fd = open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    opened.push_back(fd);
  }
  for (int fd : opened) close(fd);
  return attempts;
}

bool StartUp(ControlProgram& program) {
  // What a write killed before its rename left of the settings and the
  // password list; a running KELB3's own are kept.
  for (const char* name : {kSettingsFileName, kPasswordFileName}) {
    platform::RemoveAbandonedTempFiles(program.system_directory + name);
  }
  // No printer device is opened: there is no printer port here.
  screen::HideCursor();
  common::WorkFileName() =
      common::ReadWorkFileFile(program.system_directory + common::kWorkFileFileName);
  common::ApplyColorFile(platform::ReadTextLines(program.system_directory + kColorFileName),
                         platform::DisplayKind(), common::Colors());
  screen::SetTextAttr(Regular());
  platform::ClearScreen(Regular());
  if (!OpenFilesCheck(program)) return false;

  program.password_level =
      Login(LoginFilesIn(program.system_directory), program.wrong_password_count);
  if (program.password_level == kLoginFailed) return EndForWrongPasswords(program);

  common::ConfirmDate(true);
  common::WriteDateFile(program.system_directory + common::kDateFileName, common::WorkingDate());
  platform::ClearScreen(Regular());
  return true;
}

std::vector<std::string> TitleBlockLines() { return common::TitleBlockLines(kTitle); }

void DrawTitleBlock() {
  common::DrawTitleBlock(kTitle, common::Colors().Help());
  screen::ClearToEndOfLine(1, kWorkFileRow, Regular());
  screen::WriteAt(1, kWorkFileRow, "Work file: " + common::WorkFileName(), Regular());
}

std::unique_ptr<screen::Menu> BuildMainMenu() {
  auto menu = std::make_unique<screen::Menu>(common::Colors().MenuColors(),
                                             screen::MenuOptions{false, true, false});
  menu->BeginLevel(screen::Orientation::kHorizontal, 20, 15, screen::kDoubleFrame, "",
                   kMenuHelpRow);
  menu->AddItem("Pay", 2, 1, kPayKey, "Run payday routines module for the KELB 3 Payroll System");
  menu->AddItem("Reports", 7, 1, kReportsKey,
                "Run the reports module for the KELB 3 Payroll System");
  menu->AddItem("eDit", 16, 2, kEditKey,
                "Run the edit data files module for the KELB 3 Payroll System");
  menu->AddItem("Utility", 22, 1, kUtilityKey,
                "Change date or password, backup or restore data files and export data");
  menu->BeginLevel(screen::Orientation::kVertical, 39, 17, screen::kJoinedDoubleFrame, "",
                   kMenuHelpRow);
  menu->AddItem("Date", 1, 1, kDateKey, "Change date");
  menu->AddItem("File", 2, 1, kFileKey, "Change or select filename to work on");
  menu->AddItem("Password", 3, 1, kPasswordKey, "Change the password level");
  menu->AddItem("Backup", 4, 1, kBackupKey, "Backup files to a floppy disk");
  menu->AddItem("Restore", 5, 1, kRestoreKey, "Restore files from a floppy disk");
  menu->AddItem("Export", 6, 1, kExportKey, "Export data items for importing by other programs");
  menu->EndLevel();
  menu->AddItem("Exit", 31, 1, kExitBarKey, "Exit to DOS");
  menu->BeginLevel(screen::Orientation::kVertical, 48, 17, screen::kJoinedDoubleFrame, "",
                   kMenuHelpRow);
  menu->AddItem("Stay", 1, 1, kStayKey, "Do not exit, stay in program");
  menu->AddItem("Exit", 2, 1, kExitKey, "Exit to DOS");
  menu->EndLevel();
  menu->EndLevel();
  return menu;
}

std::vector<std::string> LevelBoxLines(int required_level) {
  return {
      "╔═════════════════════════════╗",
      "║ Your PASSWORD level is not  ║",
      "║ high enough for this choice ║",
      "║ you will have to change the ║",
      "║ level in the utility menu   ║",
      "║ to do what you want.        ║",
      "║                             ║",
      "║   YOU MUST HAVE AT LEAST    ║",
      required_level == 3 ? "║     A LEVEL 3 PASSWORD      ║" : "║     A LEVEL 2 PASSWORD      ║",
      "║                             ║",
      "║   Press Any Key to Return   ║",
      "╚═════════════════════════════╝",
  };
}

void LevelBox(int required_level) {
  const std::uint8_t help = common::Colors().Help();
  screen::OpenWindow(23, 11, 53, 22, false, true, true, help, help, help, "");
  int row = 11;
  for (const std::string& line : LevelBoxLines(required_level)) {
    screen::WriteUtf8At(23, row++, line, help);
  }
  platform::Bell();
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
}

bool Dispatch(ControlProgram& program, int key, screen::Menu* menu) {
  switch (key) {
    case kPayKey:
      if (program.password_level >= 2) {
        Launch(program, key, menu);
      } else {
        LevelBox(2);
      }
      break;
    case kReportsKey:
      if (program.password_level >= 1) Launch(program, key, menu);
      break;
    case kEditKey:
      if (program.password_level >= 3) {
        Launch(program, key, menu);
      } else {
        LevelBox(3);
      }
      break;
    case kDateKey:
      ClearRows(11, 25);
      common::ConfirmDate(false);
      break;
    case kFileKey:
      ClearRows(11, 25);
      common::WorkFileName() =
          common::SelectWorkFile("*.EMR").substr(0, common::kWorkFileNameMaxLength);
      break;
    case kPasswordKey: {
      ClearRows(11, 25);
      const int level = Login(LoginFilesIn(program.system_directory), program.wrong_password_count);
      if (level == kLoginFailed) return EndForWrongPasswords(program);
      program.password_level = level;
      break;
    }
    case kBackupKey:
    case kRestoreKey:
    case kExportKey:
      ClearRows(11, 25);
      Launch(program, key, menu);
      break;
    case kExitKey:
      return false;
    default:
      // The bar items with lists, and Stay: back to the menu.
      break;
  }
  return true;
}

bool Dispatch(ControlProgram& program, int key) { return Dispatch(program, key, nullptr); }

bool MenuPass(ControlProgram& program) {
  DrawTitleBlock();
  const std::unique_ptr<screen::Menu> menu = BuildMainMenu();
  menu->SetDefault(kExitBarKey);
  const screen::MenuChoice choice = menu->Run();
  bool go_on = true;
  // Esc chooses nothing.
  if (choice.selection_key != 27) go_on = Dispatch(program, choice.key, menu.get());
  menu->Erase();
  return go_on;
}

int RunControlProgram(ControlProgram& program) {
  if (StartUp(program)) {
    while (MenuPass(program)) {
    }
  }
  platform::ClearScreen(Regular());
  platform::SetCursor(1, 1);
  screen::ShowCursor();
  platform::Present();
  return program.exit_status;
}

}  // namespace control
