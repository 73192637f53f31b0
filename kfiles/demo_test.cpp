// The demo company as make_demo writes it runs every batch form: the hours
// of a period imported, its net pay paid to the accounts, and, once the
// period is in the year's totals, the W-2 file.
#include <gtest/gtest.h>

#include <sstream>

#include "kfiles/ach_file.h"
#include "kfiles/efw2_file.h"
#include "kfiles/hours_import.h"
#include "kfiles/test_company.h"
#include "payroll_data/demo_filing.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"

namespace kfiles_test {
namespace {

class DemoFilingTest : public DemoCompanyTest {};

TEST_F(DemoFilingTest, TheDemoCompanyRunsEveryBatchForm) {
  std::string error;
  ASSERT_TRUE(payroll::AddDemoFilingDetails("DEMO", "KELB3.FTX", error)) << error;
  for (const char* file : {"DEMO.DA2", "DEMO.EM2"}) {
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(dir_ / file).permissions())
        << file << " holds account numbers";
  }
  std::ostringstream out, err;
  WriteBytes(dir_ / "hours.csv",
             "EmployeeNo,RegularHours,OvertimeOneHours,BonusPay\n"
             "10001,80,4,\n10002,,,250\n10003,,,\n10004,80,,\n10005,,,\n10008,64,,\n");
  kfiles::HoursImportRequest import{"DEMO", (dir_ / "hours.csv").string(), "KELB3.FTX", "06/14/19",
                                    false};
  ASSERT_EQ(0, kfiles::ImportHours(import, out, err)) << err.str();

  kfiles::AchRequest ach{"DEMO", (dir_ / "pay.ach").string(), "190617", "190614", "0800"};
  ASSERT_EQ(0, kfiles::WriteAchFile(ach, out, err)) << err.str();
  EXPECT_NE(std::string::npos, err.str().find("pay by cheque: 10004 ROBERT SMITH")) << err.str();
  EXPECT_NE(std::string::npos, out.str().find("Bank file")) << out.str();

  // Add & post's part for the year: the period into the year's totals, the
  // wages as taxed included.
  {
    store::DataFile data;
    store::DataFile companions;
    store::OpenFile(data, "DEMO.DAT", payroll::kEmployeeRecordLength);
    ASSERT_TRUE(payroll::OpenEmployeeCompanion(companions, "DEMO"));
    payroll::ScanEmployees(data, [&](std::int32_t number, payroll::EmployeeRecord& r) {
      for (payroll::PeriodTotals* t :
           {&r.RegularPay, &r.BonusPay, &r.CommissionPay, &r.VacationPay, &r.FedTax, &r.FicaTax,
            &r.MedicareTax, &r.StateTax, &r.SdiTax, &r.LocalTax}) {
        t->YTD = double(t->YTD) + double(t->Current);
      }
      store::PutRec(data, number, &r);
      payroll::EmployeeCompanion companion{};
      if (payroll::ReadEmployeeCompanion(companions, number, r.EmployeeNo.str(), companion)) {
        for (payroll::PeriodTotals payroll::EmployeeCompanion::*total : payroll::kCompanionTotals) {
          (companion.*total).YTD =
              double((companion.*total).YTD) + double((companion.*total).Current);
        }
        payroll::WriteEmployeeCompanion(companions, number, companion);
      }
    });
    store::CloseFile(companions);
    store::CloseFile(data);
  }
  kfiles::Efw2Request efw2;
  efw2.work_file = "DEMO";
  efw2.out_path = (dir_ / "W2REPORT").string();
  efw2.federal_table = "KELB3.FTX";
  efw2.working_date = "06/14/19";
  ASSERT_EQ(0, kfiles::WriteEfw2File(efw2, out, err)) << err.str();
  EXPECT_NE(std::string::npos, out.str().find("W-2 file")) << out.str();
}

}  // namespace
}  // namespace kfiles_test
