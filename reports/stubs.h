// Pay stubs: one block of text lines per employee paid in the period. On
// top the employer, the pay date (the working date) and the pay period
// (the span of the employee's pay frequency that ends on the pay date)
// beside the employee and the address; then the earnings with the year to
// date beside each line: for an hourly employee hours x rate lines
// (regular, overtime one, overtime two, vacation) as the calculation makes
// them, then bonus, commission and tips, adding up to the gross; then the
// taxes beside the deductions under the employer's full labels; then the
// net pay. Until the period is posted the year-to-date column adds the
// period to the year's totals; once posted (the ADD marker holds the
// working date) the totals already hold it. A non-employee's stub (type
// "N") shows the deduction-6 credit as "Non-employee pay" and every other
// figure that is not zero (pay, hours, backup withholding and other taxes,
// deductions).
#ifndef REPORTS_STUBS_H_
#define REPORTS_STUBS_H_

#include <string>
#include <vector>

#include "reports/company.h"
#include "reports/report_table.h"

namespace reports {

// Wide enough for every figure a stub shows, the deductions' full labels
// beside the taxes (the viewer scrolls it sideways).
inline constexpr int kStubWidth = 90;
inline constexpr int kStubsPerPage = 3;

// One stub's lines (code page 437, at most kStubWidth characters).
using Stub = std::vector<std::string>;

// Stubs of every employee paid in the period (not "U"), in the order given.
std::vector<Stub> BuildStubs(const Company& company, Order order);

// The stubs as text pages: kStubsPerPage to a page, a cut line of dashes
// between them.
TextPages LayOutStubs(const std::vector<Stub>& stubs, const PageHeading& heading);

// The stubs' CSV form: one row per stub with the same figures (the
// address, the pay date and the period's first day, hours, rate and pay of
// each kind of paid time, the other earnings, the gross, taxes, deductions
// and net pay, then the year-to-date figures), and a totals row.
Table StubsTable(const Company& company, Order order);

// The pay period's name from the number of periods per year ("Weekly",
// "Biweekly", ...); "N periods a year" for others.
std::string PayPeriodName(int periods_per_year);

}  // namespace reports

#endif  // REPORTS_STUBS_H_
