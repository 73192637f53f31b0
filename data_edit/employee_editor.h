// The employee editor: a command bar over the company's employees (Add,
// Find, Edit, Previous, Next, Delete, Quit) and a form of seven pages for one
// employee: identity and pay, taxes, the Form W-4, standing deductions, and
// the month, quarter and year totals (so a business starting mid-year can bring its
// year-to-date figures along). Both indexes are kept in step on every save.
#ifndef DATA_EDIT_EMPLOYEE_EDITOR_H_
#define DATA_EDIT_EMPLOYEE_EDITOR_H_

#include <cstddef>

#include "data_edit/form.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace data_edit {

inline constexpr char kCommandBar[] =
    " Add   Find   Edit   Previous   Next   Delete   Quit         F1 Help";

// What the form edits: the employee record, then its companion record (the
// Form W-4 and the taxable wages as taxed), kept in W.DA2.
struct EmployeeWithW4 {
  payroll::EmployeeRecord record;
  payroll::EmployeeCompanion companion;
};
inline constexpr std::size_t kCompanionAt = payroll::kEmployeeRecordLength;
static_assert(offsetof(EmployeeWithW4, companion) == kCompanionAt);

// The form, with the employer's deduction labels on the deductions pages:
// identity, taxes, Federal W-4, standing figures, totals, taxable wages as
// taxed, deduction totals.
Form EmployeeForm(const payroll::EmployerRecord& employer);

// A new employee as Add starts it: blank code and names padded to their
// width, pay type H, 52 pay periods, single, no exemptions, cost group 1,
// every amount 0, "00/00/00" last paid.
payroll::EmployeeRecord BlankEmployee();

}  // namespace data_edit

#endif  // DATA_EDIT_EMPLOYEE_EDITOR_H_
