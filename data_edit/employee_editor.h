// The employee editor: a command bar over the company's employees (Add,
// Find, Edit, Previous, Next, Delete, Quit) and a form of five pages for one
// employee: identity and pay, taxes, standing deductions, and the month,
// quarter and year totals (so a business starting mid-year can bring its
// year-to-date figures along). Both indexes are kept in step on every save.
#ifndef DATA_EDIT_EMPLOYEE_EDITOR_H_
#define DATA_EDIT_EMPLOYEE_EDITOR_H_

#include "data_edit/form.h"
#include "payroll_data/records.h"

namespace data_edit {

inline constexpr char kCommandBar[] =
    " Add   Find   Edit   Previous   Next   Delete   Quit         F1 Help";

// The form, with the employer's deduction labels on the deductions pages.
Form EmployeeForm(const payroll::EmployerRecord& employer);

// A new employee as Add starts it: blank code and names padded to their
// width, pay type H, 52 pay periods, single, no exemptions, cost group 1,
// every amount 0, "00/00/00" last paid.
payroll::EmployeeRecord BlankEmployee();

}  // namespace data_edit

#endif  // DATA_EDIT_EMPLOYEE_EDITOR_H_
