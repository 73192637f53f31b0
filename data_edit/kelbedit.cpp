#include "data_edit/kelbedit.h"

#include <optional>
#include <string_view>

#include "common/colors.h"
#include "common/date.h"
#include "common/file_set.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "common/title_block.h"
#include "common/workfile.h"
#include "data_edit/editors.h"
#include "data_edit/record_io.h"
#include "data_edit/table_copy.h"
#include "payroll_data/company_check.h"
#include "payroll_data/company_guard.h"
#include "platform/console.h"
#include "platform/os.h"

namespace data_edit {
namespace {

constexpr int kMenuHelpRow = 16;
constexpr int kWorkFileRow = 15;
constexpr common::TitleBlock kTitle{
    .system_name_left = 26,
    .menu_name = "Data Edit Menu",
    .menu_name_left = 30,
    .notice = "Tax tables, employer and employee records for the small business"};

bool CheckFiles(EditModule& module) {
  if (common::RecoverInterruptedReplace(common::WorkFileName()) > 0) {
    TellOperator("An interrupted restore or rework was set right as a whole. Press any key");
  }
  module.files_checked =
      payroll::CheckCompanyFiles(common::WorkFileName(), module.Context().federal_directory);
  return module.files_checked;
}

void ChangeWorkFile(EditModule& module) {
  screen::ClearToEndOfLine(1, kWorkFileRow, common::Colors().Regular());
  common::WorkFileName() =
      common::SelectWorkFile("*.EMR").substr(0, common::kWorkFileNameMaxLength);
  platform::ClearScreen(screen::TextAttr());
  CheckFiles(module);
}

// True when every file of the choice's guard is there; stops at the first
// one missing.
bool GuardPasses(const EditModule& module, int key) {
  for (const std::string& name : GuardFiles(module, key)) {
    if (!common::SystemFileExists(name)) return false;
  }
  return true;
}

// The commands that change the company's own files, and whether the damage
// check runs before them: the table and employer editors write whole files
// of their own and the index rebuild checks for itself; the employee editor
// and the year-end rework work on the employee files as they are.
std::optional<payroll::DamageCheck> CompanyCommandCheck(int key) {
  switch (key) {
    case kStateKey:
    case kLocalKey:
    case kEmployerKey:
    case kIndexKey:
      return payroll::DamageCheck::kSkip;
    case kEmployeeKey:
    case kReworkKey:
      return payroll::DamageCheck::kCheck;
    default:
      return std::nullopt;
  }
}

void Run(const EditRoutine& routine, const EditModule& module) {
  if (routine) routine(module.Context());
}

}  // namespace

EditRoutines LinkedRoutines() {
  return {EditFederalTable, EditStateTable, EditLocalTable, EditEmployer,
          EditEmployees,    RebuildIndexes, YearEndRework};
}

EditContext EditModule::Context() const {
  return {common::WorkFileName(),
          federal_directory.empty() ? platform::ProgramDirectory() : federal_directory};
}

std::unique_ptr<screen::Menu> BuildEditMenu() {
  auto menu = std::make_unique<screen::Menu>(common::Colors().MenuColors(),
                                             screen::MenuOptions{false, true, false});
  using screen::Orientation;
  menu->BeginLevel(Orientation::kHorizontal, 21, 17, screen::kDoubleFrame, "", kMenuHelpRow);

  menu->AddItem("Tax", 2, 1, kTaxBarKey, "Edit, create or copy tax tables");
  menu->BeginLevel(Orientation::kVertical, 23, 19, screen::kJoinedDoubleFrame, "", kMenuHelpRow);
  menu->AddItem("Federal", 1, 1, kFederalKey, "Edit or create federal tax tables");
  menu->AddItem("State", 2, 1, kStateKey, "Edit or create state tax tables");
  menu->AddItem("Local", 3, 1, kLocalKey, "Edit or create local tax tables");
  menu->AddItem("Copy state", 4, 1, kCopyStateKey, "Copy State tax tables to new filename");
  menu->AddItem("cOpy Local", 5, 2, kCopyLocalKey, "Copy Local tax tables to new filename");
  menu->EndLevel();

  menu->AddItem("Data files", 7, 1, kDataFilesBarKey, "Edit or create payroll data files");
  menu->BeginLevel(Orientation::kVertical, 28, 19, screen::kJoinedDoubleFrame, "", kMenuHelpRow);
  menu->AddItem("Employer", 1, 1, kEmployerKey, "Edit or create employer data files");
  menu->AddItem("eMployee", 2, 2, kEmployeeKey, "Edit or create employee data files");
  menu->EndLevel();

  menu->AddItem("Utility", 19, 1, kUtilityBarKey, "Change date, filename, end of year, etc.");
  menu->BeginLevel(Orientation::kVertical, 40, 19, screen::kJoinedDoubleFrame, "", kMenuHelpRow);
  menu->AddItem("Date", 1, 1, kDateKey, "Change the date");
  menu->AddItem("File", 2, 1, kFileKey, "Select a different file to work on");
  menu->AddItem("Index", 3, 1, kIndexKey, "Rebuild data file index");
  menu->AddItem("Rework", 4, 1, kReworkKey,
                "END OF YEAR ONLY - Rework data files to remove ex-employees and zero totals");
  menu->EndLevel();

  menu->AddItem("Exit", 28, 1, kExitBarKey, "Exit and return to main control menu");
  menu->BeginLevel(Orientation::kVertical, 46, 19, screen::kJoinedDoubleFrame, "", kMenuHelpRow);
  menu->AddItem("Stay", 1, 1, kStayKey, "Do not exit");
  menu->AddItem("Exit", 2, 1, kExitKey, "Exit and return to main control menu");
  menu->EndLevel();

  menu->EndLevel();
  return menu;
}

void StartUp(EditModule& module) {
  store::InitStore();
  module.display_kind = platform::DisplayKind();
  module.normal_cursor_start = module.display_kind == 'M' ? 11 : 6;
  module.normal_cursor_end = module.display_kind == 'M' ? 12 : 7;
  common::LoadColorScheme(module.display_kind);
  screen::SetTextAttr(common::Colors().Regular());
  common::ReadWorkingDate();
  common::ReadWorkFileName();
  CheckFiles(module);
  screen::HideCursor();
  module.menu = BuildEditMenu();
  module.menu->SetDefault(kExitBarKey);
}

void DrawTitleBlock() {
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(1, 1, regular);
  common::DrawTitleBlock(kTitle, common::Colors().Help());
  screen::WriteAt(1, kWorkFileRow, "Work file: " + common::WorkFileName(), regular);
}

std::vector<std::string> GuardFiles(const EditModule& module, int key) {
  const EditContext context = module.Context();
  const std::string federal = payroll::FederalTableName(context.federal_directory);
  const std::string& w = context.work_file;
  switch (key) {
    case kStateKey:
      return {federal};
    case kLocalKey:
      return {federal, w + ".STX"};
    case kEmployerKey:
      return {federal, w + ".STX", w + ".LTX"};
    case kEmployeeKey:
      return {federal, w + ".STX", w + ".LTX", w + ".EMR"};
    case kIndexKey:
    case kReworkKey:
      return {w + ".DAT"};
    default:
      return {};
  }
}

bool Dispatch(EditModule& module, int key) {
  if (!GuardPasses(module, key)) {
    platform::ClearScreen(screen::TextAttr());
    CheckFiles(module);
    return false;
  }
  // Each command that works on the company's files holds the company's
  // exclusive lock while it runs (the file check, Copy and File take their
  // own turns).
  std::optional<platform::FileLock> lock;
  if (const std::optional<payroll::DamageCheck> check = CompanyCommandCheck(key)) {
    lock = payroll::GuardCompanyOnScreen(common::WorkFileName(), payroll::CompanyAccess::kWrite,
                                         *check);
    if (!lock) return false;
  }
  const EditRoutines& routines = module.routines;
  switch (key) {
    case kFederalKey:
      Run(routines.federal_editor, module);
      break;
    case kStateKey:
      Run(routines.state_editor, module);
      break;
    case kLocalKey:
      Run(routines.local_editor, module);
      break;
    case kCopyStateKey:
      CopyStateTables();
      break;
    case kCopyLocalKey:
      CopyLocalTables();
      break;
    case kEmployerKey:
      Run(routines.employer_editor, module);
      break;
    case kEmployeeKey:
      Run(routines.employee_editor, module);
      break;
    case kDateKey:
      common::ConfirmDate(false);
      break;
    case kFileKey:
      ChangeWorkFile(module);
      break;
    case kIndexKey:
      Run(routines.index_rebuild, module);
      break;
    case kReworkKey:
      Run(routines.year_end_rework, module);
      break;
    case kExitKey:
      return true;
    default:
      // The bar items and Stay: nothing to do.
      break;
  }
  return false;
}

bool MenuPass(EditModule& module) {
  DrawTitleBlock();
  const screen::MenuChoice choice = module.menu->Run();
  module.menu->Erase(false);
  // Esc chooses nothing; the loop goes round.
  if (choice.selection_key == 27) return false;
  const bool leave = Dispatch(module, choice.key);
  // An editor leaves its own screen behind; the menu comes back on a clean one.
  if (!leave) screen::HideCursor();
  return leave;
}

void WayOut(const EditModule& module) {
  platform::SetCursorShape(module.normal_cursor_start, module.normal_cursor_end);
  screen::SetTextAttr(7);
  platform::ClearScreen(7);
  platform::SetCursor(1, 1);
  platform::Present();
}

int RunEditModule() {
  EditModule module;
  StartUp(module);
  while (!MenuPass(module)) {
  }
  WayOut(module);
  return 0;
}

}  // namespace data_edit
