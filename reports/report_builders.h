// The reports KREPORT offers, each built as a table from a company read by
// LoadCompany: the payroll register, the month, quarter and year summaries,
// the quarterly federal and state figures, the year-end wage statements,
// the non-employee payments, the cost report and the employee list. The pay
// stubs have their own layout (stubs.h).
//
// Who is on a report: the current period's register and the employee list
// leave out pay type "U" (off the active payroll). Reports of month,
// quarter or year totals list everyone with figures in them, "U" included,
// since an employee who left still has wages to report for the quarter and
// the year. Pay type "N" (non-employee pay) is left out of the state
// quarterly figures and the wage statements, has only the federal tax
// withheld from it in the federal quarterly figures, and is listed in the
// non-employee payments (payees at or above the threshold; negative years
// as errors to correct).
#ifndef REPORTS_REPORT_BUILDERS_H_
#define REPORTS_REPORT_BUILDERS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/company.h"
#include "reports/report_table.h"

namespace reports {

enum class ReportKind {
  kRegister,
  kStubs,
  kMonth,
  kQuarter,
  kYear,
  kFederalQuarter,
  kStateQuarter,
  kWageStatements,
  kNonEmployee,
  kCost,
  kEmployees,
};

struct ReportInfo {
  ReportKind kind;
  const char* name;   // batch name: "register", "federal-quarter", ...
  const char* title;  // printed title
  bool ordered;       // asks for the order (code or name)
  bool has_pdf;
};

const std::vector<ReportInfo>& AllReports();
const ReportInfo& InfoOf(ReportKind kind);
std::optional<ReportKind> ReportByName(std::string_view name);

// The register's mark, under the code, of an employee on W.UNC: pay kept
// without its taxes. The CSV form has the column "Uncalculated" (Y or N);
// the notes below the totals say what the mark means.
inline constexpr char kUncalculatedMark[] = "*";

// The table of a report (not the stubs).
Table BuildTable(ReportKind kind, const Company& company, Order order);

// The name column's text: "Last, First" without padding.
std::string DisplayName(const payroll::EmployeeRecord& record);

}  // namespace reports

#endif  // REPORTS_REPORT_BUILDERS_H_
