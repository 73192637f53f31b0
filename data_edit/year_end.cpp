#include "data_edit/year_end.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/colors.h"
#include "common/file_set.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "common/workfile.h"
#include "data_edit/editors.h"
#include "data_edit/employee_layout.h"
#include "data_edit/record_io.h"
#include "data_edit/table_copy.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/os.h"

namespace data_edit {
namespace {

using payroll::EmployeeRecord;
using payroll::PeriodTotals;

void ZeroToDate(PeriodTotals& totals) {
  totals.MTD = 0.0;
  totals.QTD = 0.0;
  totals.YTD = 0.0;
}

struct Removal {
  std::int32_t record_number;
  std::string code;
  std::string name_key;
};

std::string ClockStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M", &local);
  return text;
}

bool ConfirmRework(const std::string& work_file) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::uint8_t entered = common::Colors().Entered();
  platform::ClearScreen(regular);
  screen::WriteAt(10, 4, "END OF YEAR REWORK for " + work_file, regular);
  screen::WriteAt(10, 6, "All company files are first copied to a backup folder.", regular);
  screen::WriteAt(10, 7, "Then every employee of pay type U is removed for good, and", regular);
  screen::WriteAt(10, 8, "every month, quarter and year to date total is set to zero.", regular);
  screen::WriteAt(10, 9, "Print every year-end report before you go on.", regular);
  std::string answer = "NO";
  int last_key = 0;
  int cursor = 0;
  const char mask[] = "Type YES to go on: >>>";
  screen::EditField('W', 10, 12, 25, regular, entered, last_key, cursor, answer, mask);
  screen::ShowCursor();
  screen::EditField('C', 10, 12, 25, regular, entered, last_key, cursor, answer, mask);
  screen::HideCursor();
  return last_key != platform::kScanEsc && answer == "YES";
}

}  // namespace

std::vector<std::string> CompanyFiles(const std::string& work_file) {
  std::vector<std::string> files;
  for (const char* extension :
       {".EMR", ".DAT", ".IXC", ".IXN", ".STX", ".LTX", ".MPD", ".ADD", ".DA2", ".EM2"}) {
    const std::string name = work_file + extension;
    if (common::SystemFileExists(name)) files.push_back(name);
  }
  return files;
}

std::string BackUpCompany(const std::string& work_file, const std::string& stamp) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Absolute, so the operator is told exactly where the copies are.
  const std::string base =
      fs::absolute(platform::ResolveName(work_file), error).string() + "-YEAREND-" + stamp;
  std::string folder = base;
  for (int n = 2; fs::exists(folder, error); ++n) folder = base + "-" + std::to_string(n);
  if (!fs::create_directory(folder, error)) return {};
  for (const std::string& name : CompanyFiles(work_file)) {
    const std::string resolved = platform::ResolveName(name);
    const std::string leaf = fs::path(resolved).filename().string();
    if (CopyFile(name, folder + "/" + leaf) != 0) {
      fs::remove_all(folder, error);
      return {};
    }
  }
  return folder;
}

void ZeroTotals(EmployeeRecord& record) {
  for (PeriodTotals* totals :
       {&record.RegularHours, &record.OvertimeOneHours, &record.OvertimeTwoHours,
        &record.VacationHours, &record.CommissionPay, &record.RegularPay, &record.BonusPay,
        &record.ReportedTips, &record.CollectedTips, &record.FedTax, &record.StateTax,
        &record.FicaTax, &record.MedicareTax, &record.LocalTax, &record.SdiTax,
        &record.TotalDeductions, &record.NetPay, &record.VacationPay}) {
    ZeroToDate(*totals);
  }
  for (int i = 0; i < 6; ++i) {
    record.DeductionsMTD[static_cast<std::size_t>(i)] = 0.0;
    record.DeductionsQTD[static_cast<std::size_t>(i)] = 0.0;
    record.DeductionsYTD[static_cast<std::size_t>(i)] = 0.0;
  }
  SetAllocatedTips(record, 0.0);
}

void ZeroCompanionTotals(payroll::EmployeeCompanion& companion) {
  for (PeriodTotals payroll::EmployeeCompanion::*field : payroll::kCompanionTotals) {
    ZeroToDate(companion.*field);
  }
}

ReworkResult ReworkEmployees(const std::string& work_file, const common::ReplaceHooks& hooks) {
  ReworkResult result;
  // The reworked files are built beside the company's under temporary
  // names and swapped in as one set, so a program killed halfway leaves the
  // company as it was (or, once the swap began, wholly reworked).
  const std::string data_path = platform::ResolveName(payroll::EmployeeDataName(work_file));
  const std::string folder = std::filesystem::path(data_path).parent_path().string();
  const std::string leaf = std::filesystem::path(data_path).stem().string();
  const std::string staged_work_file =
      common::StagedName((folder.empty() ? "." : folder) + "/" + leaf);
  std::vector<common::SetFile> set;
  const auto discard = [&] {
    for (const common::SetFile& file : set) platform::RemoveFile(file.staged);
    return result;
  };
  for (const auto& name_of :
       {payroll::EmployeeDataName, payroll::CodeIndexName, payroll::NameIndexName}) {
    const std::string target = platform::ResolveName(name_of(work_file));
    const std::string staged = name_of(staged_work_file);
    if (!platform::IsRegularFile(target)) return discard();
    set.push_back({target, staged});
    if (!platform::CopyFileContents(target, staged)) return discard();
  }
  // The companion is reworked in the same set; a company without one gets
  // it at its next opening, from the reworked records.
  const std::string companion_target =
      platform::ResolveName(payroll::EmployeeCompanionName(work_file));
  const bool has_companion = platform::IsRegularFile(companion_target);
  if (has_companion) {
    set.push_back({companion_target, payroll::EmployeeCompanionName(staged_work_file)});
    if (!platform::CopyFileContents(companion_target, set.back().staged)) return discard();
  }

  payroll::EmployeeFiles files;
  if (!payroll::OpenEmployeeFiles(files, staged_work_file)) return discard();
  store::DataFile companions;
  if (has_companion && !payroll::OpenEmployeeCompanion(companions, staged_work_file)) {
    payroll::CloseEmployeeFiles(files);
    return discard();
  }
  std::vector<Removal> removals;
  payroll::ScanEmployees(files, [&](std::int32_t record_number, EmployeeRecord& record) {
    if (payroll::FlagIs(record.PayType, 'U')) {
      removals.push_back({record_number, record.EmployeeNo.str(), payroll::NameKey(record)});
      if (has_companion) payroll::ClearEmployeeCompanion(companions, record_number);
      return;
    }
    ZeroTotals(record);
    store::PutRec(files.data, record_number, &record);
    payroll::EmployeeCompanion companion;
    if (has_companion && payroll::ReadEmployeeCompanion(companions, record_number,
                                                        record.EmployeeNo.str(), companion)) {
      ZeroCompanionTotals(companion);
      payroll::WriteEmployeeCompanion(companions, record_number, companion);
    }
    ++result.kept;
  });
  if (has_companion) {
    store::FlushFile(companions);
    store::CloseFile(companions);
  }
  // Records are freed only after the scan, which must not see the file change.
  for (Removal& removal : removals) {
    std::int32_t record_number = removal.record_number;
    store::DeleteKey(files.code_index, record_number, removal.code);
    record_number = removal.record_number;
    store::DeleteKey(files.name_index, record_number, removal.name_key);
    store::DeleteRec(files.data, removal.record_number);
    ++result.removed;
  }
  store::FlushFile(files.data);
  store::FlushIndex(files.code_index);
  store::FlushIndex(files.name_index);
  payroll::CloseEmployeeFiles(files);

  std::string error;
  if (!common::ReplaceFileSet(folder.empty() ? "." : folder, set, error, hooks))
    return ReworkResult{};
  result.done = true;
  return result;
}

void YearEndRework(const EditContext& context) {
  const std::uint8_t regular = common::Colors().Regular();
  if (ConfirmRework(context.work_file)) {
    screen::WriteAt(10, 14, "Copying the company files ...", regular);
    platform::Present();
    const std::string folder = BackUpCompany(context.work_file, ClockStamp());
    if (folder.empty()) {
      TellOperator("The backup could not be made; nothing was changed. Press any key");
    } else {
      screen::WriteAt(10, 14, "Backup of the company files in:", regular);
      screen::WriteAt(10, 15, folder, regular);
      const ReworkResult result = ReworkEmployees(context.work_file);
      if (!result.done) {
        TellOperator(payroll::kEmployeeFilesMissing);
      } else {
        screen::WriteAt(10, 17,
                        "Removed " + std::to_string(result.removed) + " ex-employees, kept " +
                            std::to_string(result.kept) + ", every to-date total set to zero.",
                        regular);
        screen::WriteAt(10, 19, "Press any key to return to menu", regular);
        screen::WaitForAnyKey();
      }
    }
  }
  platform::ClearScreen(screen::TextAttr());
}

}  // namespace data_edit
