#include "reports/kreport.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/colors.h"
#include "common/date.h"
#include "common/help_boxes.h"
#include "common/order_box.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "common/title_block.h"
#include "common/workfile.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "platform/console.h"
#include "platform/os.h"
#include "reports/figures.h"
#include "reports/stubs.h"

namespace reports {
namespace {

constexpr int kMenuHelpRow = 16;
constexpr int kWorkFileRow = 15;
constexpr int kMessageRow = 25;
constexpr char kEnterCharacter = 13;
constexpr common::TitleBlock kTitle{
    .system_name_left = common::kCentred,
    .menu_name = "Reports Menu",
    .menu_name_left = common::kCentred,
    .notice = "Registers, pay stubs, period totals and the figures for the tax returns"};

// A message on row 25 after the error tone or not; waits for a key and
// clears the row again.
void MessageAndWait(const std::string& text, bool tone) {
  const std::uint8_t regular = common::Colors().Regular();
  if (tone) platform::ErrorTone();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  screen::WriteAt(1, kMessageRow, text.substr(0, platform::kColumns), regular);
  screen::WaitForAnyKey();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
}

// Shows a framed box of lines in the help colours until a key is pressed.
void InfoBox(const std::vector<std::string>& lines, const std::string& header) {
  const std::uint8_t help = common::Colors().Help();
  int width = static_cast<int>(header.size()) + 4;
  for (const std::string& line : lines) width = std::max(width, static_cast<int>(line.size()) + 4);
  const int left = (platform::kColumns - width) / 2 + 1;
  const int top = 5;
  const int bottom = top + static_cast<int>(lines.size()) + 1;
  screen::OpenWindow(left, top, left + width - 1, bottom, true, true, true, help, help, help, header);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    screen::WriteAt(left + 2, top + 1 + static_cast<int>(i), lines[i], help);
  }
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
}

const std::vector<std::string>& ViewerHelp() {
  static const std::vector<std::string> lines = {
      "",
      "Up, Down        one line",
      "PgUp, PgDn      one screen",
      "Home, End       first or last line",
      "Left, Right     sideways, for wide reports",
      "F10             write the report to a file",
      "Esc             back to the menu",
      "",
      "Press Any Key to Return",
  };
  return lines;
}

bool FileThere(const std::string& name) { return common::SystemFileExists(name); }

}  // namespace

std::optional<ReportKind> ReportOfKey(int key) {
  switch (key) {
    case kRegisterKey:
      return ReportKind::kRegister;
    case kStubsKey:
      return ReportKind::kStubs;
    case kEmployeeListKey:
      return ReportKind::kEmployees;
    case kMonthKey:
      return ReportKind::kMonth;
    case kQuarterKey:
      return ReportKind::kQuarter;
    case kYearKey:
      return ReportKind::kYear;
    case kCostKey:
      return ReportKind::kCost;
    case kFederalQuarterKey:
      return ReportKind::kFederalQuarter;
    case kStateQuarterKey:
      return ReportKind::kStateQuarter;
    case kWageStatementsKey:
      return ReportKind::kWageStatements;
    case kNonEmployeeKey:
      return ReportKind::kNonEmployee;
    default:
      return std::nullopt;
  }
}

std::unique_ptr<screen::Menu> BuildReportMenu() {
  constexpr int kBarLeft = 20;
  constexpr int kBarTop = 17;
  constexpr int kListTop = 19;
  auto menu = std::make_unique<screen::Menu>(common::Colors().MenuColors(),
                                             screen::MenuOptions{false, true, false});
  menu->BeginLevel(screen::Orientation::kHorizontal, kBarLeft, kBarTop, screen::kDoubleFrame, "",
                   kMenuHelpRow);

  menu->AddItem("Period", 2, 1, kPeriodBarKey, "Reports of the current pay period");
  menu->BeginLevel(screen::Orientation::kVertical, kBarLeft + 2, kListTop, screen::kJoinedDoubleFrame,
                   "", kMenuHelpRow);
  menu->AddItem("Register", 1, 1, kRegisterKey,
                "Payroll register of this pay period: hours, earnings, taxes, deductions, net pay");
  menu->AddItem("Stubs", 2, 1, kStubsKey, "Pay stubs of everyone paid in this period, three to a page");
  menu->AddItem("Employee list", 3, 1, kEmployeeListKey,
                "Employees with rates, pay periods, statuses, allowances and deductions");
  menu->EndLevel();

  menu->AddItem("Totals", 10, 1, kTotalsBarKey, "Month, quarter and year totals, and payroll costs");
  menu->BeginLevel(screen::Orientation::kVertical, kBarLeft + 10, kListTop, screen::kJoinedDoubleFrame,
                   "", kMenuHelpRow);
  menu->AddItem("Month", 1, 1, kMonthKey, "Month-to-date figures of every employee");
  menu->AddItem("Quarter", 2, 1, kQuarterKey, "Quarter-to-date figures of every employee");
  menu->AddItem("Year", 3, 1, kYearKey, "Year-to-date figures of every employee");
  menu->AddItem("Cost", 4, 1, kCostKey,
                "Gross pay and employer taxes by cost group: period, month, quarter and year");
  menu->EndLevel();

  menu->AddItem("Returns", 18, 1, kReturnsBarKey, "Figures for the quarterly and year-end tax returns");
  menu->BeginLevel(screen::Orientation::kVertical, kBarLeft + 18, kListTop, screen::kJoinedDoubleFrame,
                   "", kMenuHelpRow);
  menu->AddItem("Federal quarter", 1, 1, kFederalQuarterKey,
                "Wages, withholding, social security and Medicare for the federal quarterly return");
  menu->AddItem("State quarter", 2, 1, kStateQuarterKey,
                "State wages and tax, SDI wages and tax for the state quarterly return");
  menu->AddItem("Wage statements", 3, 1, kWageStatementsKey,
                "Year-end wage statements (W-2 figures) of every employee");
  menu->AddItem("1099 payments", 4, 1, kNonEmployeeKey, "The year's non-employee payments for the 1099 forms");
  menu->EndLevel();

  menu->AddItem("Exit", 28, 1, kExitBarKey, "Return to main menu");
  menu->BeginLevel(screen::Orientation::kVertical, kBarLeft + 28, kListTop, screen::kJoinedDoubleFrame,
                   "", kMenuHelpRow);
  menu->AddItem("Stay", 1, 1, kStayKey, "Stay in the reports module, do not exit");
  menu->AddItem("Exit", 2, 1, kExitKey, "Exit the reports and return to main menu");
  menu->EndLevel();

  menu->EndLevel();
  return menu;
}

void DrawTitleScreen(const ReportModule& module) {
  common::DrawTitleBlock(kTitle, common::Colors().Help());
  screen::WriteAt(1, kWorkFileRow,
                  "Work file: " + module.work_file + "   Working date: " + module.working_date,
                  common::Colors().Regular());
}

bool CheckReportFiles(const ReportModule& module) {
  const std::uint8_t regular = common::Colors().Regular();
  screen::WriteAt(10, 7, "Checking your files for " + module.work_file + " company", regular);
  struct Line {
    std::string name;
    const char* present;
    const char* missing;
    bool required;
  };
  const Line lines[] = {
      {module.federal_table, "Federal tax tables file. - OK ", "Federal tax tables file. - MISSING ", false},
      {module.work_file + ".STX", "State tax tables file. - OK ", "State tax tables file. - MISSING ", false},
      {module.work_file + ".EMR", "Employer data file. - OK ", "Employer data file. - MISSING ", true},
      {payroll::EmployeeDataName(module.work_file), "Employee data file. - OK ",
       "Employee data file. - MISSING ", true},
  };
  bool required_there = true;
  int row = 12;
  for (const Line& line : lines) {
    const bool there = FileThere(line.name);
    if (!there) {
      for (int step = 0; step < 4; ++step) platform::Tone(800 + step * 400, 15);  // the warning chirp
      if (line.required) required_there = false;
    }
    screen::WriteAt(13, row++, there ? line.present : line.missing, regular);
  }
  if (!required_there) common::ShowHelpBox(12);
  platform::ClearScreen(regular);
  return required_there;
}

void ViewReport(const TextPages& pages, const std::string& title,
                const std::function<void()>& save_report) {
  const common::ColorScheme& colors = common::Colors();
  const std::uint8_t regular = colors.Regular();
  const std::uint8_t bar = colors.Lotus();
  const int line_count = static_cast<int>(pages.lines.size());
  const int last_top = std::max(0, line_count - kViewRows);
  const int last_left = std::max(0, pages.width - platform::kColumns);
  int top = 0;
  int left = 0;
  screen::HideCursor();
  for (;;) {
    std::string status = " " + title + "   line " + std::to_string(std::min(top + 1, std::max(1, line_count))) +
                         " of " + std::to_string(line_count);
    if (last_left > 0) status += "   column " + std::to_string(left + 1);
    status.resize(platform::kColumns, ' ');
    screen::WriteAt(1, 1, status, bar);
    for (int r = 0; r < kViewRows; ++r) {
      std::string text;
      const int index = top + r;
      if (index < line_count) {
        const std::string& line = pages.lines[static_cast<std::size_t>(index)];
        if (static_cast<int>(line.size()) > left) text = line.substr(static_cast<std::size_t>(left), platform::kColumns);
      }
      text.resize(platform::kColumns, ' ');
      screen::WriteAt(1, 2 + r, text, regular);
    }
    std::string keys = " \x18\x19 PgUp PgDn Home End";
    if (last_left > 0) keys += " \x1B\x1A";
    keys += "   F1 Help   F10 Write to file   Esc Back";
    keys.resize(platform::kColumns, ' ');
    screen::WriteAt(1, kMessageRow, keys, bar);

    const platform::Key key = screen::ReadKey();
    switch (key.scan) {
      case platform::kScanUp:
        top = std::max(0, top - 1);
        break;
      case platform::kScanDown:
        top = std::min(last_top, top + 1);
        break;
      case platform::kScanPgUp:
        top = std::max(0, top - kViewRows);
        break;
      case platform::kScanPgDn:
        top = std::min(last_top, top + kViewRows);
        break;
      case platform::kScanHome:
        top = 0;
        left = 0;
        break;
      case platform::kScanEnd:
        top = last_top;
        break;
      case platform::kScanLeft:
        left = std::max(0, left - 10);
        break;
      case platform::kScanRight:
        left = std::min(last_left, left + 10);
        break;
      case platform::kScanF1:
        InfoBox(ViewerHelp(), " Report viewer ");
        break;
      case platform::kScanF10:
        save_report();
        break;
      case platform::kScanEsc:
        platform::ClearScreen(regular);
        return;
      default:
        platform::Bell();
        break;
    }
  }
}

void SaveReport(const ReportModule& module, ReportKind kind, Order order, const Company& company) {
  const common::ColorScheme& colors = common::Colors();
  const std::uint8_t regular = colors.Regular();
  const ReportInfo& info = InfoOf(kind);

  // The format.
  const std::string formats = info.has_pdf ? "T text, C CSV, P PDF" : "T text, C CSV";
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  screen::WriteAt(1, kMessageRow, "Write the report as " + formats + " (Esc to cancel): ", regular);
  Format format = Format::kText;
  for (;;) {
    const platform::Key key = screen::ReadKey();
    const char letter = static_cast<char>(std::toupper(key.ch));
    if (key.scan == platform::kScanEsc) {
      screen::ClearToEndOfLine(1, kMessageRow, regular);
      return;
    }
    if (letter == 'T' || letter == 'C' || (letter == 'P' && info.has_pdf)) {
      format = letter == 'T' ? Format::kText : letter == 'C' ? Format::kCsv : Format::kPdf;
      break;
    }
    platform::Bell();
  }

  // The file name, starting from the default in REPORTS beside the company.
  std::string name = DefaultReportPath(module.work_file, info.name, module.working_date, format);
  if (name.size() > 200) name.resize(200);
  const std::string mask = "File: " + std::string(72, '#');
  std::string value = name;
  int last_key = 0;
  int cursor = 0;
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  screen::ShowCursor();
  screen::EditField('L', 1, kMessageRow, 24, regular, colors.Entered(), last_key, cursor, value, mask);
  screen::HideCursor();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  if (last_key == platform::kScanEsc) return;
  const std::string typed = TrimRight(value);
  if (typed.empty()) return;
  // A name that is still the (longer) default is kept whole.
  if (typed != TrimRight(name.substr(0, 72))) name = typed;

  const std::string problem = ReportNameProblem(name, format);
  if (!problem.empty()) {
    MessageAndWait("Not written: " + problem + ". Press any key", true);
    return;
  }
  const std::string path = platform::ResolveName(name);
  if (IsCompanyFile(path, module.work_file, module.federal_table)) {
    MessageAndWait("That is one of the company's files; the report was not written. Press any key", true);
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    platform::ErrorTone();
    screen::WriteAt(1, kMessageRow, "The file exists. Replace it (Y/N)? ", regular);
    const platform::Key key = screen::ReadKey();
    screen::ClearToEndOfLine(1, kMessageRow, regular);
    if (std::toupper(key.ch) != 'Y') return;
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);

  std::string body;
  std::string error;
  if (!RenderReport(kind, format, company, order, body, error) || !WriteReportFile(path, body, error)) {
    MessageAndWait("Not written: " + error, true);
    return;
  }
  MessageAndWait("Written to " + path + "  Press any key", false);
}

// The 1099 report's threshold, starting from the working year's; false when
// the operator leaves with Esc.
bool AskNonEmployeeMinimum(Company& company) {
  const common::ColorScheme& colors = common::Colors();
  const std::uint8_t regular = colors.Regular();
  double amount = static_cast<double>(DefaultNonEmployeeMinimum(company.working_date)) / 100.0;
  for (;;) {
    int last_key = 0;
    int cursor = 0;
    screen::ClearToEndOfLine(1, kMessageRow, regular);
    screen::ShowCursor();
    screen::EditField('L', 1, kMessageRow, kMessageRow, regular, colors.Entered(), last_key, cursor,
                      amount, "List payees paid at least (Esc to cancel): #########.##");
    screen::HideCursor();
    screen::ClearToEndOfLine(1, kMessageRow, regular);
    if (last_key == platform::kScanEsc) return false;
    if (last_key == platform::kScanEnter && amount >= 0) break;
    platform::Bell();
  }
  company.non_employee_minimum = ToCents(amount);
  return true;
}

void RunReport(const ReportModule& module, ReportKind kind) {
  const ReportInfo& info = InfoOf(kind);
  Order order = Order::kCode;
  if (info.ordered) {
    const char answer = common::ChooseOrder();
    if (answer == 'X') return;
    order = answer == 'N' ? Order::kName : Order::kCode;
  }
  Company company;
  std::string error;
  if (!LoadCompany(module.work_file, module.federal_table, module.working_date, company, error)) {
    payroll::ReportEmployeeFilesMissing();
    return;
  }
  error = MissingTableFor(kind, company);
  if (!error.empty()) {
    MessageAndWait("No report: " + error, true);
    return;
  }
  if (kind == ReportKind::kNonEmployee && !AskNonEmployeeMinimum(company)) return;
  const TextPages pages = ReportPages(kind, company, order);
  ViewReport(pages, info.title, [&] { SaveReport(module, kind, order, company); });
}

bool MenuPass(ReportModule& module) {
  DrawTitleScreen(module);
  const screen::MenuChoice choice = module.menu->Run();
  module.menu->Erase(false);
  if (const std::optional<ReportKind> kind = ReportOfKey(choice.key)) {
    RunReport(module, *kind);
    module.menu->SetDefault(choice.key);
  }
  return choice.selection_key == kEnterCharacter && choice.key == kExitKey;
}

int RunReportModule() {
  platform::ClearScreen(screen::TextAttr());
  const char display_kind = platform::DisplayKind();
  common::LoadColorScheme(display_kind);
  screen::SetTextAttr(common::Colors().Regular());
  common::ReadWorkingDate();
  common::ReadWorkFileName();

  ReportModule module;
  module.work_file = common::WorkFileName();
  module.working_date = common::WorkingDate();
  module.federal_table = platform::ProgramDirectory() + payroll::kFederalTableFile;
  if (CheckReportFiles(module)) {
    screen::HideCursor();
    module.menu = BuildReportMenu();
    module.menu->SetDefault(kRegisterKey);
    while (!MenuPass(module)) {
    }
  }
  // The way out: grey text on a cleared screen, the cursor shown again.
  const std::uint8_t attr = static_cast<std::uint8_t>((screen::TextAttr() & 0xF0) | 7);
  screen::SetTextAttr(attr);
  platform::ClearScreen(attr);
  platform::SetCursor(1, 1);
  platform::ShowCursor(true);
  platform::Present();
  return 0;
}

}  // namespace reports
