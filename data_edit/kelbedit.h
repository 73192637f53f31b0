// KELBEDIT's frame: start-up, the title block and pull-down menu, the file
// guards in front of each editor, the Date and File utilities and the way
// out. The editors, the index rebuild and the year-end rework are linked in
// and reached through EditRoutines, so tests can stand in for them.
#ifndef DATA_EDIT_KELBEDIT_H_
#define DATA_EDIT_KELBEDIT_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/screen/menu.h"

namespace data_edit {

// Key values of the menu items.
inline constexpr int kTaxBarKey = 1;
inline constexpr int kDataFilesBarKey = 2;
inline constexpr int kUtilityBarKey = 3;
inline constexpr int kExitBarKey = 4;
inline constexpr int kFederalKey = 11;
inline constexpr int kStateKey = 12;
inline constexpr int kLocalKey = 13;
inline constexpr int kCopyStateKey = 14;
inline constexpr int kCopyLocalKey = 15;
inline constexpr int kEmployerKey = 21;
inline constexpr int kEmployeeKey = 22;
inline constexpr int kDateKey = 31;
inline constexpr int kFileKey = 32;
inline constexpr int kIndexKey = 33;
inline constexpr int kReworkKey = 34;
inline constexpr int kStayKey = 41;
inline constexpr int kExitKey = 42;

// What an editor works on: the company (the work-file name, drive and
// directory allowed) and the folder of the shared federal table ("" or
// ending in a separator). Colours and the working date are the program's
// (common::Colors(), common::WorkingDate()).
struct EditContext {
  std::string work_file;
  std::string federal_directory;
};

using EditRoutine = std::function<void(const EditContext&)>;

// The routines the menu dispatches to.
struct EditRoutines {
  EditRoutine federal_editor;
  EditRoutine state_editor;
  EditRoutine local_editor;
  EditRoutine employer_editor;
  EditRoutine employee_editor;
  EditRoutine index_rebuild;
  EditRoutine year_end_rework;
};
// The real editors of this program.
EditRoutines LinkedRoutines();

struct EditModule {
  char display_kind = 'C';
  // Scan lines of the cursor to restore on the way out: 11/12 on a
  // monochrome display, 6/7 otherwise. Only visibility is left of a shape.
  int normal_cursor_start = 6;
  int normal_cursor_end = 7;
  bool files_checked = false;  // the last company file check's result
  // Where "KELB3.FTX" is looked up; empty means the program's directory.
  std::string federal_directory;
  EditRoutines routines = LinkedRoutines();
  std::unique_ptr<screen::Menu> menu;

  EditContext Context() const;
};

// Start-up after the launch code was checked: display kind and cursor,
// colours, working date, work file, company file check, menu with Exit as
// the highlighted default.
void StartUp(EditModule& module);

// The title block (rows 3 to 10, help colours) after clearing row 1, and
// "Work file: " with the name on row 15.
void DrawTitleBlock();

// The menu tree: bar at column 21, row 17; lists on row 19; help on row 16.
std::unique_ptr<screen::Menu> BuildEditMenu();

// The files each choice needs, in the order they are tested (system names).
std::vector<std::string> GuardFiles(const EditModule& module, int key);

// Carries out one menu choice. A choice whose files are not all there clears
// the screen and runs the company file check instead. Returns true for
// Exit/Exit.
bool Dispatch(EditModule& module, int key);

// One pass: title, menu, dispatch. True when the module is to end.
bool MenuPass(EditModule& module);

// Cursor back to normal, light grey text, cleared screen.
void WayOut(const EditModule& module);

// The whole module on the installed console. Returns the exit code (0).
int RunEditModule();

}  // namespace data_edit

#endif  // DATA_EDIT_KELBEDIT_H_
