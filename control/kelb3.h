// KELB3, the control program the operator starts: the open-files check, the
// login, the date confirmation, and the main menu from which the modules
// are started and the date, the work file and the password level changed.
// Runs on whatever console backend is installed, so it is testable whole.
#ifndef CONTROL_KELB3_H_
#define CONTROL_KELB3_H_

#include <memory>
#include <string>
#include <vector>

#include "common/screen/menu.h"
#include "control/launcher.h"
#include "control/login.h"

namespace control {

// Key values of the main menu.
inline constexpr int kPayKey = 1;
inline constexpr int kReportsKey = 2;
inline constexpr int kEditKey = 3;
inline constexpr int kUtilityKey = 4;
inline constexpr int kExitBarKey = 5;
inline constexpr int kDateKey = 41;
inline constexpr int kFileKey = 42;
inline constexpr int kPasswordKey = 43;
inline constexpr int kBackupKey = 44;
inline constexpr int kRestoreKey = 45;
inline constexpr int kExportKey = 46;
inline constexpr int kStayKey = 51;
inline constexpr int kExitKey = 52;

// The session, held for the whole run. The work-file name and the colours
// are common::WorkFileName() and common::Colors().
struct ControlProgram {
  int password_level = kLoginFailed;
  // One count for the whole run, never reset: the second wrong password of
  // a run ends the program.
  int wrong_password_count = 1;
  // Where the system's files are (KELB3.PWD, KELB3.CFG, KELB3.TDY) and where
  // the modules are started from; both end in "/".
  std::string system_directory;
  std::string module_directory;
  int free_memory_kb = 32767;
  // The null device the open-files check opens.
  std::string null_device = "/dev/null";
  // What to print on standard error once the terminal is given back.
  std::string exit_message;
  // The program's exit status: 1 when it ends refusing the operator.
  int exit_status = 0;
};

// A session on the running system: platform::ProgramDirectory() for the
// files, platform::ExecutableDirectory() for the modules, the memory now.
ControlProgram SystemControlProgram();

// Opens the null device again and again, at most 20 times, stopping at the
// first failure; returns the attempts made (the failed one counted).
int CountOpenAttempts(const std::string& device);

// Start-up from the hidden cursor on: work file, colours, the open-files
// check, the login, the date confirmation and the copy of KELB3.TDY in the
// system's folder. False when the program is to end (too few files, or the
// login failed).
bool StartUp(ControlProgram& program);

// The title block (rows 3 to 10) and the "Work file: " line (row 13).
void DrawTitleBlock();
// The title block's rows as UTF-8 text.
std::vector<std::string> TitleBlockLines();

// The main menu: the bar at column 20, row 15, Utility and Exit lists on
// row 17, help lines on row 14, "Exit" current.
std::unique_ptr<screen::Menu> BuildMainMenu();

// One pass of the main loop: title, menu, action. False when the program is
// to end (Exit/Exit, or a failed login from Utility/Password).
bool MenuPass(ControlProgram& program);

// Carries out a menu choice; false when the program is to end. The menu,
// when given, is taken off the screen before a module starts.
bool Dispatch(ControlProgram& program, int key, screen::Menu* menu);
bool Dispatch(ControlProgram& program, int key);

// The box that refuses a module for want of level 2 or 3.
void LevelBox(int required_level);
// Its rows as UTF-8 text.
std::vector<std::string> LevelBoxLines(int required_level);

// The whole program on the installed console. Returns the exit code (0).
int RunControlProgram(ControlProgram& program);

}  // namespace control

#endif  // CONTROL_KELB3_H_
