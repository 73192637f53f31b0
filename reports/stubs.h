// Pay stubs: one block of text lines per employee paid in the period, with
// the employer, the employee, the period, hours and rates, and every
// earning, tax and deduction for this period and the year to date. Until
// the period is posted the year-to-date column adds the period to the
// year's totals; once posted (the ADD marker holds the working date) the
// totals already hold it. A non-employee's stub (type "N") shows the
// deduction-6 credit as "Non-employee pay" and every other figure that is
// not zero (pay, hours, backup withholding and other taxes, deductions).
#ifndef REPORTS_STUBS_H_
#define REPORTS_STUBS_H_

#include <string>
#include <vector>

#include "reports/company.h"
#include "reports/report_table.h"

namespace reports {

// Two halves of 44 characters and two blanks between: wide enough for
// every figure a stub shows (the viewer scrolls it sideways).
inline constexpr int kStubWidth = 90;
inline constexpr int kStubsPerPage = 3;

// One stub's lines (code page 437, at most kStubWidth characters).
using Stub = std::vector<std::string>;

// Stubs of every employee paid in the period (not "U"), in the order given.
std::vector<Stub> BuildStubs(const Company& company, Order order);

// The stubs as text pages: kStubsPerPage to a page, a cut line of dashes
// between them.
TextPages LayOutStubs(const std::vector<Stub>& stubs, const PageHeading& heading);

// The pay period's name from the number of periods per year ("Weekly",
// "Biweekly", ...); "N periods a year" for others.
std::string PayPeriodName(int periods_per_year);

}  // namespace reports

#endif  // REPORTS_STUBS_H_
