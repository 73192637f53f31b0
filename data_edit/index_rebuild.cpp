#include "data_edit/index_rebuild.h"

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "data_edit/editors.h"
#include "data_edit/record_io.h"
#include "payroll_data/company_check.h"
#include "payroll_data/company_damage.h"
#include "payroll_data/company_guard.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"
#include "platform/os.h"

namespace data_edit {
namespace {

constexpr int kProgressRow = 25;

}  // namespace

void RebuildIndexes(const EditContext& context) {
  // A damaged data file is not mended by new indexes, and indexes made from
  // it would hide what it lost: the operator decides, knowing.
  const payroll::CompanyDamage damage = payroll::CheckCompanyDamage(context.work_file);
  if ((damage.part == payroll::CompanyDamage::Part::kDataFile || damage.unreadable > 0) &&
      !payroll::AskRebuildAfterDamage(damage)) {
    platform::ClearScreen(screen::TextAttr());
    return;
  }
  const std::uint8_t regular = common::Colors().Regular();
  platform::ClearScreen(regular);
  screen::WriteAt(10, 7, "Rebuilding the indexes of " + context.work_file, regular);
  const RebuildResult result =
      RebuildEmployeeIndexes(context.work_file, [regular](int done, int count) {
        screen::ClearToEndOfLine(1, kProgressRow, regular);
        screen::WriteAt(2, kProgressRow,
                        "Record " + std::to_string(done) + " of " + std::to_string(count > 0 ? count - 1 : 0),
                        regular);
        platform::Present();
      });
  screen::ClearToEndOfLine(1, kProgressRow, regular);
  if (!result.done) {
    TellOperator("The indexes could not be rebuilt. Press any key to return to menu");
  } else {
    std::string summary = "Indexes rebuilt for " + std::to_string(result.employees) + " employees.";
    if (result.duplicate_codes > 0) {
      summary += " " + std::to_string(result.duplicate_codes) +
                 " share a code with another: find them by name and change the code.";
    }
    screen::WriteAt(10, 9, summary, regular);
    // The companion file follows the employee file's records again.
    payroll::FederalTaxTable federal{};
    payroll::LoadFederalTable(payroll::FederalTableName(context.federal_directory), federal);
    const payroll::CompanionRebuild companions =
        payroll::RebuildEmployeeCompanion(context.work_file, federal);
    screen::WriteAt(10, 10,
                    companions.done ? "W-4 records: " + std::to_string(companions.kept) +
                                          " kept, " + std::to_string(companions.made) + " made, " +
                                          std::to_string(companions.cleared) + " emptied."
                                    : std::string("The W-4 records could not be rebuilt."),
                    regular);
    screen::WriteAt(10, 11, "Press any key to return to menu", regular);
    screen::WaitForAnyKey();
  }
  platform::ClearScreen(screen::TextAttr());
}

}  // namespace data_edit
