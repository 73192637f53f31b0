// KELBWORK's frame: the launch-code check, start-up, the title screen and
// pull-down menu loop with its dispatch, the caution boxes that guard Enter
// and a second Prepare on the same day, and the way out. Runs on whatever
// console backend is installed, so the whole frame is testable.
#ifndef PAYROLL_RUN_KELBWORK_H_
#define PAYROLL_RUN_KELBWORK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen/menu.h"
#include "payroll_run/company_check.h"

namespace payroll_run {

// Key values of the menu items; the program dispatches on them.
inline constexpr int kPayBarKey = 1;
inline constexpr int kUtilitiesBarKey = 2;
inline constexpr int kExitBarKey = 3;
inline constexpr int kPrepareKey = 11;
inline constexpr int kEnterKey = 12;
inline constexpr int kAddPostKey = 13;
inline constexpr int kDateKey = 21;
inline constexpr int kFilenameKey = 22;
inline constexpr int kStayKey = 31;
inline constexpr int kExitKey = 32;

// Start and end scan lines of the text cursor, as the PC set them. On this
// console only visibility is left of a shape: start line 32 hides it.
struct CursorShape {
  std::uint8_t start_line = 6;
  std::uint8_t end_line = 7;
};
inline constexpr CursorShape kHiddenCursor{32, 0};

// State held for the whole run. The working date and the work-file name are
// common::WorkingDate() and common::WorkFileName().
struct PayrollModule {
  char display_kind = 'C';
  CursorShape exit_cursor;    // 11/12 on a monochrome display, 6/7 otherwise
  CursorShape normal_cursor;  // set whenever the operator is to type
  // Set by Prepare in this run, or when the operator overrode the Enter
  // caution; never cleared during the run, not even by Filename.
  bool PreparedThisRun = false;
  std::unique_ptr<screen::Menu> menu;
  int selection_key = 0;  // how the last menu choice was made (13: Enter)
  int choice = 0;         // key value of the last chosen item
  // The federal table and employer record loaded by the company file check,
  // and the state and local tables of the last company file command.
  CompanyRecords company;
  // Where "KELB3.FTX" is looked up; empty means the program's directory.
  std::string federal_directory;
  // What the last Prepare or Add & post did, shown on the menu screen until
  // the next choice; empty when there is nothing to show.
  std::string last_summary;
};

// Start-up from the cleared screen on: display kind and cursor shapes,
// colours, working date, work file, company file check, menu. False when
// the program is to end at once (a company file is missing; the check has
// shown its warning and cleared the screen).
bool StartUp(PayrollModule& module);

// Repeats title screen, menu choice and dispatch until "Exit" under "Exit"
// is chosen with Enter.
void MenuLoop(PayrollModule& module);

// One menu pass: title screen, choice, dispatch. True when it was the last.
bool MenuPass(PayrollModule& module);

// Carries out the menu item with key value `key`: Prepare (the same-day
// caution, PreparePeriod), Enter (the Enter caution, the entry command and
// the reminder to add the totals), Add & post (the posting command), Date
// and Filename (followed by the company file check); each leaves the next
// item of the pay cycle current.
void Dispatch(PayrollModule& module, int key);

// Restores the exit cursor shape, grey text and a cleared screen.
void WayOut(const PayrollModule& module);

// The whole module on the installed console: start-up, menu loop, way out.
// REQUIRES: the launch code was checked. Returns the exit code (always 0).
int RunPayrollModule();

// The menu tree: bar Pay / Utilities / Exit at column 27, row 17, and its
// three lists on row 19, help lines on row 16, in the scheme's menu colours.
std::unique_ptr<screen::Menu> BuildPayrollMenu();

// The title screen (rows 3 to 10, help colours) and the "Work file: " line.
void DrawTitleScreen();

// Sets the cursor to a shape (hidden for kHiddenCursor).
void SetCursorShape(const CursorShape& shape);

// The two caution boxes: 35-character rows written at column 13 from row 1.
enum class CautionKind { kEnter, kSecondPrepare, kNewYear };
// The box's rows as UTF-8 text, top border to bottom border.
const std::vector<std::string>& CautionBoxLines(CautionKind kind);

// Shows a caution box (window from column 13, row 1 to column 47,
// bottom_row), rings the bell and asks for an answer at column 32 of
// answer_row, starting from "NO". True only when the answer is exactly
// "YES" ("yes" becomes "YES" through the field's mask). The screen under the
// box is restored.
bool CautionBox(const std::vector<std::string>& box_lines, int bottom_row, int answer_row);
// The same with the box's own rows: the Enter box (bottom 18, answer row 16)
// or the same-day Prepare box (bottom 16, answer row 14), or the new-year
// Prepare box (bottom 18, answer row 16).
bool CautionBox(CautionKind kind);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_KELBWORK_H_
