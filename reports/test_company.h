// A small hand-made company for the reports' tests, whose sums are worked
// out by hand in the comments: wage bases of 10,000.00 (social security),
// 12,000.00 (Medicare) and 8,000.00 (SDI, which the state has).
#ifndef REPORTS_TEST_COMPANY_H_
#define REPORTS_TEST_COMPANY_H_

#include <string>

#include "payroll_data/demo_company.h"
#include "payroll_data/employee_details.h"
#include "reports/company.h"

namespace reports::testing {

inline void SetTotals(payroll::PeriodTotals& totals, double current, double mtd, double qtd,
                      double ytd) {
  totals.Current = current;
  totals.MTD = mtd;
  totals.QTD = qtd;
  totals.YTD = ytd;
}

// Employees, in record order:
//  A0003 "Zeta, Ann"    H  crosses the SS base in the quarter: YTD wages
//                          12,000.00 (QTD 5,000.00), of which tips 300.00
//                          reported + 200.00 collected, all in the quarter;
//                          paid this period 500.00 regular + 20.00 reported
//                          tips (net 442.46: reported tips are not paid out).
//  A0001 "Adams, Bob"   S  well under every base: YTD 4,000.00, QTD 2,000.00;
//                          paid this period 1,000.00; deductions 25.00 and
//                          a 10.00 credit (deduction 5).
//  A0002 "Young, Cy"    H  FICA-exempt ("Y"), SDI-exempt; YTD 9,000.00, QTD 3,000.00;
//                          not paid this period (only last period's regular hours).
//  A0004 "Moss, Di"     N  non-employee: deduction 6 credits, YTD -1,200.00,
//                          QTD -300.00, this period -300.00.
//  A0005 "Quinn, Ed"    U  left in the first quarter: YTD 2,500.00, QTD 0.
inline Company SmallCompany() {
  Company company;
  company.work_file = "SMALL";
  company.working_date = "06/14/19";
  company.employer = payroll::DemoEmployer();
  company.employer.EmployerName = "Small, \"Quoted\" Co.";
  company.federal.FicaWageBase = 10000.00;
  company.federal.MedicareWageBase = 12000.00;
  company.state.SdiWageBase = 8000.00;
  company.state.HasSdi = "Y";

  payroll::EmployeeRecord e = payroll::NewEmployee("A0003", "Ann", "Zeta", 'H');
  SetTotals(e.RegularPay, 500.00, 500.00, 4500.00, 11500.00);
  SetTotals(e.ReportedTips, 20.00, 20.00, 300.00, 300.00);
  SetTotals(e.CollectedTips, 0.00, 0.00, 200.00, 200.00);
  SetTotals(e.RegularHours, 40.0, 40.0, 360.0, 840.0);
  SetTotals(e.FedTax, 50.00, 50.00, 500.00, 1200.00);
  SetTotals(e.FicaTax, 0.00, 0.00, 186.00, 620.00);
  SetTotals(e.MedicareTax, 7.54, 7.54, 72.50, 174.00);
  SetTotals(e.NetPay, 442.46, 442.46, 4200.00, 9800.00);
  e.DateLastPaid = "06/14/19";
  payroll::SetCostGroup(e, 2);
  company.employees.push_back(e);

  e = payroll::NewEmployee("A0001", "Bob", "Adams", 'S');
  e.PayRate = 1000.00;
  SetTotals(e.RegularPay, 1000.00, 1000.00, 2000.00, 4000.00);
  SetTotals(e.FedTax, 100.00, 100.00, 200.00, 400.00);
  SetTotals(e.FicaTax, 62.00, 62.00, 124.00, 248.00);
  SetTotals(e.MedicareTax, 14.50, 14.50, 29.00, 58.00);
  SetTotals(e.StateTax, 20.00, 20.00, 40.00, 80.00);
  SetTotals(e.SdiTax, 10.00, 10.00, 20.00, 40.00);
  e.StandingDeductions[0] = 25.00;
  e.StandingDeductions[4] = -10.00;
  e.DeductionsCurrent[0] = 25.00;
  e.DeductionsCurrent[4] = -10.00;
  e.DeductionsYTD[0] = 100.00;
  e.DeductionsYTD[4] = -40.00;
  SetTotals(e.NetPay, 778.50, 778.50, 1557.00, 3114.00);
  e.DateLastPaid = "06/14/19";
  payroll::SetCostGroup(e, 1);
  company.employees.push_back(e);

  e = payroll::NewEmployee("A0002", "Cy", "Young", 'H');
  e.FicaExempt = "Y";
  e.SdiExempt = "Y";
  SetTotals(e.RegularPay, 0.00, 1000.00, 3000.00, 9000.00);
  SetTotals(e.RegularHours, 40.0, 40.0, 120.0, 360.0);
  SetTotals(e.FedTax, 0.00, 80.00, 240.00, 720.00);
  SetTotals(e.NetPay, 0.00, 920.00, 2760.00, 8280.00);
  e.DateLastPaid = "05/31/19";
  payroll::SetCostGroup(e, 1);
  company.employees.push_back(e);

  e = payroll::NewEmployee("A0004", "Di", "Moss", 'N');
  e.StandingDeductions[5] = -300.00;
  e.DeductionsCurrent[5] = -300.00;
  e.DeductionsMTD[5] = -300.00;
  e.DeductionsQTD[5] = -300.00;
  e.DeductionsYTD[5] = -1200.00;
  SetTotals(e.NetPay, 0.00, 300.00, 300.00, 1200.00);
  payroll::SetCostGroup(e, 10);
  company.employees.push_back(e);

  e = payroll::NewEmployee("A0005", "Ed", "Quinn", 'U');
  SetTotals(e.RegularPay, 0.00, 0.00, 0.00, 2500.00);
  SetTotals(e.FicaTax, 0.00, 0.00, 0.00, 155.00);
  SetTotals(e.MedicareTax, 0.00, 0.00, 0.00, 36.25);
  SetTotals(e.NetPay, 0.00, 0.00, 0.00, 2300.00);
  e.DateLastPaid = "02/28/19";
  company.employees.push_back(e);
  return company;
}

}  // namespace reports::testing

#endif  // REPORTS_TEST_COMPANY_H_
