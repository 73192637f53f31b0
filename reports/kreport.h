// KREPORT's screens: start-up (the launch code is checked by the caller;
// colours, working date, work file and the company's files here), the title
// screen and pull-down menu of reports, the order question, the on-screen
// viewer and saving a report to a file. Runs on whatever console backend is
// installed, so every screen is testable.
#ifndef REPORTS_KREPORT_H_
#define REPORTS_KREPORT_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/screen/menu.h"
#include "reports/output.h"
#include "reports/report_builders.h"
#include "reports/report_table.h"

namespace reports {

// Key values of the menu items.
inline constexpr int kPeriodBarKey = 1;
inline constexpr int kTotalsBarKey = 2;
inline constexpr int kReturnsBarKey = 3;
inline constexpr int kExitBarKey = 4;
inline constexpr int kRegisterKey = 11;
inline constexpr int kStubsKey = 12;
inline constexpr int kEmployeeListKey = 13;
inline constexpr int kMonthKey = 21;
inline constexpr int kQuarterKey = 22;
inline constexpr int kYearKey = 23;
inline constexpr int kCostKey = 24;
inline constexpr int kFederalQuarterKey = 31;
inline constexpr int kStateQuarterKey = 32;
inline constexpr int kWageStatementsKey = 33;
inline constexpr int kNonEmployeeKey = 34;
inline constexpr int kStayKey = 41;
inline constexpr int kExitKey = 42;

// State for the whole run.
struct ReportModule {
  std::string work_file;      // W
  std::string working_date;   // "MM/DD/YY"
  std::string federal_table;  // the program directory's KELB3.FTX
  std::unique_ptr<screen::Menu> menu;
};

// The report a menu key stands for; nullopt for the bar, Stay and Exit.
std::optional<ReportKind> ReportOfKey(int key);

// The menu: bar Period / Totals / Returns / Exit at column 20, row 17, lists
// on row 19, help lines on row 16, in the scheme's menu colours.
std::unique_ptr<screen::Menu> BuildReportMenu();

// The title screen (rows 3 to 10, help colours), the work file and the
// working date on row 15.
void DrawTitleScreen(const ReportModule& module);

// Reports the files a report needs on rows 12 to 15 (federal and state
// tables, employer and employee data), OK or MISSING, a chirp per missing
// one. The employer and employee data are required: when one is missing,
// help box 12 is shown. Leaves the screen cleared; true when both are there.
bool CheckReportFiles(const ReportModule& module);

// One menu pass: title, choice, the report. True when it was the last
// (Enter on "Exit" under "Exit").
bool MenuPass(ReportModule& module);

// Asks the order when the report has one ("X" or Esc abandons), reads the
// company, shows the report in the viewer and lets the operator save it.
void RunReport(const ReportModule& module, ReportKind kind);

// The viewer: rows 2 to 24 show the report's lines from the top line and
// left column scrolled to; row 1 names the report and the position, row 25
// the keys. Up/Down, PgUp/PgDn, Home/End, Left/Right scroll; F1 shows the
// keys; F10 saves (save_report is called); Esc returns.
inline constexpr int kViewRows = 23;
void ViewReport(const TextPages& pages, const std::string& title,
                const std::function<void()>& save_report);

// The save dialog: the format (T, C, P; only those the report has), the
// file name starting from the default in REPORTS beside the company, the
// question before an existing file is replaced, and the outcome on row 25.
// Never writes over one of the company's files.
void SaveReport(const ReportModule& module, ReportKind kind, Order order, const Company& company);

// The whole module on the installed console: start-up, menu loop, way out.
// REQUIRES: the launch code was checked. Returns the exit code (0).
int RunReportModule();

}  // namespace reports

#endif  // REPORTS_KREPORT_H_
