#include "payroll_run/company_files.h"

#include <string>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/guarded_pass.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/lookup.h"
#include "payroll_run/posting.h"
#include "payroll_run/uncalculated_check.h"
#include "platform/console.h"

namespace payroll_run {

namespace {

constexpr int kLastWorkRow = 21;  // rows 1..21 are the commands' own

// Everything one command holds open.
struct OpenCompany {
  payroll::EmployeeFiles employees;
  store::DataFile state_file;
  store::DataFile local_file;
  store::DataFile companion_file;  // W.DA2
};

// Opens the company files in order. On a failure the files opened before
// it are closed again, so a later command can open them afresh.
bool OpenCompanyFiles(OpenCompany& open, const std::string& work_file, CompanyRecords& records) {
  // Every command that opens the files meets an interrupted pass first.
  payroll::RecoverInterruptedPass(work_file);
  // The companion of every employee, made now when it went missing since
  // the company was checked.
  payroll::EnsureEmployeeCompanion(work_file, records.federal);
  if (!payroll::OpenEmployeeFiles(open.employees, work_file)) return false;
  if (!payroll::OpenStateTable(open.state_file, work_file, records.state)) {
    payroll::CloseEmployeeFiles(open.employees);
    return false;
  }
  if (!payroll::OpenLocalTable(open.local_file, work_file, records.local)) {
    store::CloseFile(open.state_file);
    payroll::CloseEmployeeFiles(open.employees);
    return false;
  }
  if (!payroll::OpenEmployeeCompanion(open.companion_file, work_file)) {
    store::CloseFile(open.local_file);
    store::CloseFile(open.state_file);
    payroll::CloseEmployeeFiles(open.employees);
    return false;
  }
  return true;
}

void CloseCompanyFiles(OpenCompany& open) {
  payroll::CloseEmployeeFiles(open.employees);
  store::CloseFile(open.state_file);
  store::CloseFile(open.local_file);
  store::CloseFile(open.companion_file);
}

std::optional<int> RunPosting(OpenCompany& open, const std::string& work_file,
                              std::string_view working_date) {
  if (!AskPostUncalculated(open.employees, work_file) || !AskAddAgain(work_file, working_date)) {
    CloseCompanyFiles(open);
    return std::nullopt;
  }
  // All or nothing: an interrupted posting is put back as a whole when the
  // files are next opened, and the ADD marker keeps the old date.
  // The companion file is copied by the pass while it is closed.
  store::CloseFile(open.companion_file);
  payroll::GuardedPass pass(work_file, payroll::PassKind::kPosting, working_date,
                            open.employees.data);
  if (!payroll::OpenEmployeeCompanion(open.companion_file, work_file)) {
    platform::RuntimeError(store::StoreErrorCode != 0 ? store::StoreErrorCode : 2,
                           payroll::EmployeeCompanionName(work_file));
  }
  const int employee_count = PostPeriod(open.employees.data, &open.companion_file);
  pass.Finish(open.employees.data, &open.companion_file);  // writes the ADD marker
  CloseCompanyFiles(open);
  return employee_count;
}

}  // namespace

std::optional<int> CompanyFileCommand(int kind, std::string_view work_file,
                                      std::string_view working_date, CompanyRecords& records) {
  const std::string company(work_file);
  std::optional<int> posted;
  OpenCompany open;
  if (!OpenCompanyFiles(open, company, records)) {
    payroll::ReportEmployeeFilesMissing();
  } else {
    screen::HideCursor();
    const std::uint8_t regular = common::Colors().Regular();
    for (int row = 1; row <= kLastWorkRow; ++row) screen::ClearToEndOfLine(1, row, regular);
    if (kind == kPostingCommand) {
      posted = RunPosting(open, company, working_date);
    } else {
      const bool order_chosen =
          RunEntryCommand(open.employees, records, working_date, &open.companion_file);
      CloseCompanyFiles(open);
      // Abandoning the order choice goes back to the menu as the screen is.
      if (!order_chosen) return std::nullopt;
    }
  }
  screen::ShowCursor();
  platform::ClearScreen(screen::TextAttr());
  return posted;
}

}  // namespace payroll_run
