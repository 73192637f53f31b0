#include "data_edit/index_rebuild.h"

#include <unistd.h>

#include <cstdio>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "data_edit/editors.h"
#include "data_edit/record_io.h"
#include "payroll_data/company_check.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"
#include "platform/os.h"

namespace data_edit {
namespace {

constexpr int kProgressRow = 25;
constexpr int kProgressEvery = 100;

// A new index under a temporary name beside the one it will replace.
struct NewIndex {
  std::string target;
  std::string temporary;
  store::IndexFile index;
};

bool MakeNewIndex(NewIndex& made, const std::string& name, int key_length, int duplicates) {
  made.target = platform::ResolveName(name);
  made.temporary = MakeTemporaryBeside(made.target);
  if (made.temporary.empty()) return false;
  store::MakeIndex(made.index, made.temporary, key_length, duplicates);
  return true;
}

}  // namespace

RebuildResult RebuildEmployeeIndexes(const std::string& work_file,
                                     const std::function<void(int, int)>& progress,
                                     const payroll::FederalTaxTable& federal) {
  RebuildResult result;
  store::DataFile data;
  store::OpenFile(data, payroll::EmployeeDataName(work_file), payroll::kEmployeeRecordLength);
  if (!store::StoreOk) return result;

  NewIndex code;
  NewIndex name;
  if (!MakeNewIndex(code, payroll::CodeIndexName(work_file), payroll::kCodeKeyLength, 0) ||
      !MakeNewIndex(name, payroll::NameIndexName(work_file), payroll::kNameKeyLength, 1)) {
    if (!code.temporary.empty()) {
      store::CloseIndex(code.index);
      ::unlink(code.temporary.c_str());
    }
    if (!name.temporary.empty()) ::unlink(name.temporary.c_str());
    store::CloseFile(data);
    return result;
  }

  const int record_count = store::FileRecCount(data);
  payroll::ScanEmployees(data, [&](std::int32_t record_number, payroll::EmployeeRecord& record) {
    std::string code_key = record.EmployeeNo.str();
    store::AddKey(code.index, record_number, code_key);
    if (!store::StoreOk) ++result.duplicate_codes;
    std::string name_key = payroll::NameKey(record);
    store::AddKey(name.index, record_number, name_key);
    ++result.employees;
    if (progress && record_number % kProgressEvery == 0) progress(record_number, record_count);
  });
  if (progress) progress(record_count > 0 ? record_count - 1 : 0, record_count);

  // Both complete and on disk before either takes the old one's place.
  store::FlushIndex(code.index);
  store::FlushIndex(name.index);
  store::CloseIndex(code.index);
  store::CloseIndex(name.index);
  store::CloseFile(data);
  const bool renamed = std::rename(code.temporary.c_str(), code.target.c_str()) == 0 &&
                       std::rename(name.temporary.c_str(), name.target.c_str()) == 0;
  ::unlink(code.temporary.c_str());
  ::unlink(name.temporary.c_str());
  if (!renamed) return result;
  // The companion records follow the employees in use.
  const payroll::CompanionRebuild companions =
      payroll::RebuildEmployeeCompanion(work_file, federal);
  result.companions_kept = companions.kept;
  result.companions_made = companions.made;
  result.companions_cleared = companions.cleared;
  result.done = companions.done;
  return result;
}

void RebuildIndexes(const EditContext& context) {
  const std::uint8_t regular = common::Colors().Regular();
  platform::ClearScreen(regular);
  screen::WriteAt(10, 7, "Rebuilding the indexes of " + context.work_file, regular);
  payroll::FederalTaxTable federal{};
  payroll::LoadFederalTable(payroll::FederalTableName(context.federal_directory), federal);
  const RebuildResult result = RebuildEmployeeIndexes(
      context.work_file,
      [regular](int done, int count) {
        screen::ClearToEndOfLine(1, kProgressRow, regular);
        screen::WriteAt(
            2, kProgressRow,
            "Record " + std::to_string(done) + " of " + std::to_string(count > 0 ? count - 1 : 0),
            regular);
        platform::Present();
      },
      federal);
  screen::ClearToEndOfLine(1, kProgressRow, regular);
  if (!result.done) {
    TellOperator("The indexes could not be rebuilt. Press any key to return to menu");
  } else {
    std::string summary = "Indexes rebuilt for " + std::to_string(result.employees) + " employees.";
    if (result.duplicate_codes > 0) {
      summary += " " + std::to_string(result.duplicate_codes) +
                 " share a code with another: find them by name and change the code.";
    }
    // The companion file was put in step with the employee file too.
    screen::WriteAt(10, 10,
                    "W-4 records: " + std::to_string(result.companions_kept) + " kept, " +
                        std::to_string(result.companions_made) + " made, " +
                        std::to_string(result.companions_cleared) + " emptied.",
                    regular);
    screen::WriteAt(10, 9, summary, regular);
    screen::WriteAt(10, 11, "Press any key to return to menu", regular);
    screen::WaitForAnyKey();
  }
  platform::ClearScreen(screen::TextAttr());
}

}  // namespace data_edit
