#include "payroll_run/company_files.h"

#include <string>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_run/lookup.h"
#include "payroll_run/posting.h"
#include "platform/console.h"

namespace payroll_run {

namespace {

constexpr int kLastWorkRow = 21;  // rows 1..21 are the commands' own

// Everything one command holds open.
struct OpenCompany {
  payroll::EmployeeFiles employees;
  store::DataFile state_file;
  store::DataFile local_file;
};

// Opens the company files in order. On a failure the files opened before
// it are closed again, so a later command can open them afresh.
bool OpenCompanyFiles(OpenCompany& open, const std::string& work_file, CompanyRecords& records) {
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
  return true;
}

void CloseCompanyFiles(OpenCompany& open) {
  payroll::CloseEmployeeFiles(open.employees);
  store::CloseFile(open.state_file);
  store::CloseFile(open.local_file);
}

void RunPosting(OpenCompany& open, const std::string& work_file, std::string_view working_date) {
  if (!AskAddAgain(work_file, working_date)) {
    CloseCompanyFiles(open);
    return;
  }
  PostPeriod(open.employees.data);
  CloseCompanyFiles(open);
  // Only a posting that reached its end is remembered.
  WriteAddMarker(work_file, working_date);
}

}  // namespace

void CompanyFileCommand(int kind, std::string_view work_file, std::string_view working_date,
                        CompanyRecords& records) {
  const std::string company(work_file);
  OpenCompany open;
  if (!OpenCompanyFiles(open, company, records)) {
    payroll::ReportEmployeeFilesMissing();
  } else {
    screen::HideCursor();
    const std::uint8_t regular = common::Colors().Regular();
    for (int row = 1; row <= kLastWorkRow; ++row) screen::ClearToEndOfLine(1, row, regular);
    if (kind == kPostingCommand) {
      RunPosting(open, company, working_date);
    } else {
      const bool order_chosen = RunEntryCommand(open.employees, records, working_date);
      CloseCompanyFiles(open);
      // Abandoning the order choice goes back to the menu as the screen is.
      if (!order_chosen) return;
    }
  }
  screen::ShowCursor();
  platform::ClearScreen(screen::TextAttr());
}

}  // namespace payroll_run
