#include "payroll_run/lookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/help_boxes.h"
#include "common/order_box.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "payroll_data/employee_find.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"
#include "platform/os.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;

constexpr int kCommandRow = 22;
constexpr int kBarColumn = 4;
constexpr int kHelpTagColumn = 68;
constexpr int kHelpLineColumn = 3;
constexpr int kHelpLineRow = 24;
constexpr int kHelpLineWidth = 70;
constexpr char kFullBlock = '\xDB';
constexpr int kCommandBarHelpBox = 7;
constexpr int kDuplicateCodeBox = 20;

// The year warning: a tone, the line on rows 24 and 25 (it is longer than
// one row: broken after its colon), one key.
void TellYearWarning(const std::string& text) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::size_t colon = text.rfind(": ");
  const std::string first = colon == std::string::npos ? text : text.substr(0, colon + 1);
  const std::string second = colon == std::string::npos ? "" : text.substr(colon + 2);
  screen::ErrorTone();
  for (int row : {24, 25}) screen::ClearToEndOfLine(1, row, regular);
  screen::WriteAt(2, 24, first, regular);
  screen::WriteAt(2, 25, second + ". Press any key", regular);
  screen::WaitForAnyKey();
  for (int row : {24, 25}) screen::ClearToEndOfLine(1, row, regular);
}

std::string YearWarning(const CompanyRecords& company, std::string_view working_date) {
  return payroll::FederalYearWarning(company.has_federal_w4 ? &company.federal_w4 : nullptr,
                                     working_date);
}

void ClearMessageRows() {
  const std::string blanks(79, ' ');
  const std::uint8_t regular = common::Colors().Regular();
  screen::WriteAt(1, 24, blanks, regular);
  screen::WriteAt(1, 25, blanks, regular);
}

int ItemsInUse(const CommandBar& bar) {
  int count = 1;
  while (count < static_cast<int>(bar.items.size()) && bar.items[static_cast<std::size_t>(count)] != " ") {
    ++count;
  }
  return count;
}

char PickLetter(const std::string& item) {
  if (item.size() < 3) return 0;
  const char letter = item[2];
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

void DrawBar(const CommandBar& bar, int count, int highlighted) {
  const common::ColorScheme& colors = common::Colors();
  std::string line;
  int column = kBarColumn;
  for (int index = 0; index < count; ++index) {
    if (index + 1 == highlighted) column = kBarColumn + static_cast<int>(line.size());
    line += bar.items[static_cast<std::size_t>(index)];
  }
  screen::WriteAt(kBarColumn, kCommandRow, line, colors.Lotus());
  const std::size_t lit = static_cast<std::size_t>(highlighted - 1);
  screen::WriteAt(column, kCommandRow, bar.items[lit], common::MakeAttr(colors.LotusBg, colors.LotusFg));
  // Padded so a shorter help line covers a longer one before it.
  std::string help = bar.help_lines[lit].substr(0, kHelpLineWidth);
  help.resize(kHelpLineWidth, ' ');
  screen::WriteAt(kHelpLineColumn, kHelpLineRow, help, colors.Regular());
}

bool IsActive(const EmployeeRecord& record) { return record.PayType.str() != "U"; }

store::IndexFile& OrderIndex(payroll::EmployeeFiles& files, char order) {
  return order == 'C' ? files.code_index : files.name_index;
}

// Steps through the order's index until an employee not taken off the
// payroll is read. A step off either end starts again at the other end, so
// browsing wraps round. Bounded, so an index out of step with the data file
// cannot hang the lookup. False when no such employee was reached.
bool StepToActive(payroll::EmployeeFiles& files, char order, payroll::Direction direction,
                  std::int32_t max_steps, std::int32_t& record_number, EmployeeRecord& record) {
  for (std::int32_t step = 0; step < max_steps; ++step) {
    std::int32_t reached = 0;
    if (!payroll::StepInOrder(files, order, direction, reached)) continue;
    store::GetRec(files.data, reached, &record);
    if (IsActive(record)) {
      record_number = reached;
      return true;
    }
  }
  return false;
}

// Puts the order's index cursor on `record_number`, so that Next and
// Previous go on from an employee found through the other index.
void PositionOrderIndex(payroll::EmployeeFiles& files, char order, std::int32_t record_number,
                        const EmployeeRecord& record) {
  std::int32_t found = 0;
  if (order == 'C') {
    payroll::FindByCode(files, record.EmployeeNo.str(), found);
    return;
  }
  const std::string name_key = payroll::NameKey(record);
  std::string key = name_key;
  store::SearchKey(files.name_index, found, key);
  // Equal name keys sit in record-number order; walk to this record's entry.
  while (store::StoreOk && found != record_number && key == name_key) {
    store::NextKey(files.name_index, found, key);
  }
}

}  // namespace

void DrawCommandLine(bool with_help_tag) {
  const std::uint8_t lotus = common::Colors().Lotus();
  screen::WriteAt(1, kCommandRow, std::string(80, kFullBlock), lotus);
  if (with_help_tag) screen::WriteAt(kHelpTagColumn, kCommandRow, "HELP <F1>", lotus);
}

const CommandBar& LookupCommandBar() {
  static const CommandBar bar = {
      {"  Find  ", "  Enter  ", "  Quit  ", "  Next  ", "  Previous  ", " ", " ", " "},
      {"Find an employee record", "Enter the payday information for this employee record",
       "Quit this menu and return to main menu", "Find next record in data file",
       "Find previous record in data file", "", "", ""}};
  return bar;
}

char RunCommandBar(const CommandBar& bar, int highlighted) {
  ClearMessageRows();
  const int count = ItemsInUse(bar);
  if (highlighted < 1 || highlighted > count) highlighted = 1;
  while (true) {
    DrawBar(bar, count, highlighted);
    const platform::Key key = screen::ReadKey();
    switch (key.scan) {
      case platform::kScanEsc: return 'Q';
      case platform::kScanPgUp: return 'P';
      case platform::kScanPgDn: return 'N';
      case platform::kScanF1: common::ShowHelpBox(kCommandBarHelpBox); continue;
      case platform::kScanLeft: highlighted = highlighted == 1 ? count : highlighted - 1; continue;
      case platform::kScanRight: highlighted = highlighted == count ? 1 : highlighted + 1; continue;
      case platform::kScanEnter:
        return PickLetter(bar.items[static_cast<std::size_t>(highlighted - 1)]);
      default: break;
    }
    char typed = static_cast<char>(key.ch);
    if (typed >= 'a' && typed <= 'z') typed = static_cast<char>(typed - 'a' + 'A');
    for (int index = 0; typed != 0 && index < count; ++index) {
      if (PickLetter(bar.items[static_cast<std::size_t>(index)]) == typed) return typed;
    }
    screen::ErrorTone();
  }
}

bool StepToEmployee(payroll::EmployeeFiles& files, char order, payroll::Direction direction,
                    std::int32_t& record_number, EmployeeRecord& record) {
  // Twice round the index at most: one pass from each end.
  const std::int32_t max_steps = 2 * (store::UsedRecCount(files.data) + 1);
  return StepToActive(files, order, direction, max_steps, record_number, record);
}

// The work-file name the employee files were opened under (W + ".DAT").
std::string WorkFileOf(const payroll::EmployeeFiles& files) {
  const std::string& name = files.data.name;
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
}

void EnterPayData(LookupContext& context, std::int32_t record_number, EmployeeRecord& record) {
  payroll::EmployeeFiles& files = context.files;
  store::GetRec(files.data, record_number, &record);
  ShowEmployee(record, true, context.entry);
  const std::string old_code = record.EmployeeNo.str();
  const std::string old_name_key = payroll::NameKey(record);
  const std::string work_file = WorkFileOf(files);
  // The companion goes with the entry and is kept only with the record.
  payroll::EmployeeCompanion companion = payroll::NewEmployeeCompanion(old_code);
  if (context.companion_file != nullptr &&
      !payroll::ReadEmployeeCompanion(*context.companion_file, record_number, old_code,
                                      companion)) {
    payroll::DeriveCompanionTotals(record, context.entry.tables.federal, companion);
  }
  context.entry.companion = context.companion_file != nullptr ? &companion : nullptr;
  struct Detach {
    PayEntryContext& entry;
    ~Detach() { entry.companion = nullptr; }
  } detach{context.entry};
  const std::vector<std::string> listed = payroll::ReadUncalculated(work_file);
  const bool was_uncalculated = std::find(listed.begin(), listed.end(), old_code) != listed.end();
  while (true) {
    bool uncalculated = was_uncalculated;
    if (!PayEntry(record, context.entry, &uncalculated)) {
      store::GetRec(files.data, record_number, &record);
      ShowEmployee(record, true, context.entry);
      return;
    }
    // SaveEmployee refuses a code of another employee before writing.
    if (payroll::SaveEmployee(files, record_number, record, old_code, old_name_key)) {
      // The list follows the code the employee is saved under.
      const std::string code = record.EmployeeNo.str();
      if (context.companion_file != nullptr) {
        companion.EmployeeNo.assign(code);
        payroll::WriteEmployeeCompanion(*context.companion_file, record_number, companion);
      }
      if (code != old_code) payroll::MarkUncalculated(work_file, old_code, false);
      if (const int error = payroll::MarkUncalculated(work_file, code, uncalculated)) {
        platform::RuntimeError(error, work_file + "." + payroll::kUncalculatedExtension);
      }
      return;
    }
    screen::ErrorTone();
    common::ShowHelpBox(kDuplicateCodeBox);
  }
}

void EmployeeLookup(char order, LookupContext& context) {
  payroll::EmployeeFiles& files = context.files;
  EmployeeRecord record{};
  std::int32_t current = 0;
  // From the first entry of the order: the cursor starts without a position.
  OrderIndex(files, order).cursor_depth = 0;
  const std::int32_t first_steps = store::UsedRecCount(files.data) + 1;
  if (!StepToActive(files, order, payroll::Direction::kForward, first_steps, current, record)) return;
  ShowEmployee(record, true, context.entry);

  const auto show = [&context](EmployeeRecord& shown) { ShowEmployee(shown, true, context.entry); };
  while (true) {
    const char command = RunCommandBar(LookupCommandBar(), kQuitItem);
    DrawCommandLine(true);
    ClearMessageRows();
    switch (command) {
      case 'E':
        EnterPayData(context, current, record);
        break;
      case 'F': {
        char found_in = 0;
        current = payroll::FindEmployee(files, record, current, show, &found_in);
        if (found_in != 0 && found_in != order) PositionOrderIndex(files, order, current, record);
        break;
      }
      case 'N':
      case 'P': {
        const auto direction =
            command == 'N' ? payroll::Direction::kForward : payroll::Direction::kBackward;
        if (!StepToEmployee(files, order, direction, current, record)) {
          store::GetRec(files.data, current, &record);
        }
        ShowEmployee(record, true, context.entry);
        break;
      }
      case 'Q':
        platform::ClearScreen(screen::TextAttr());
        return;
      default:
        break;
    }
  }
}

bool RunEntryCommand(payroll::EmployeeFiles& files, const CompanyRecords& company,
                     std::string_view working_date, store::DataFile* companion_file) {
  const std::string warning = YearWarning(company, working_date);
  if (!warning.empty()) TellYearWarning(warning);
  const char order = common::ChooseOrder();
  if (order == 'X') return false;
  DrawCommandLine(true);
  LookupContext context{files, MakePayEntryContext(company, working_date), companion_file};
  EmployeeLookup(order, context);
  return true;
}

}  // namespace payroll_run
