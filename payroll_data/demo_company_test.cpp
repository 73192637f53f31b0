#include "payroll_data/demo_company.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;

class DemoCompanyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    dir_ = fs::path(::testing::TempDir()) / ("demo_company_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    work_file_ = (dir_ / "DEMO").string();
    federal_ = (dir_ / kFederalTableFile).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string work_file_;
  std::string federal_;
};

TEST_F(DemoCompanyTest, WritesACompleteCompany) {
  std::string error;
  ASSERT_TRUE(MakeDemoCompany(work_file_, federal_, error)) << error;

  FederalTaxTable federal{};
  ASSERT_TRUE(LoadFederalTable(federal_, federal));
  EmployerRecord employer{};
  ASSERT_TRUE(LoadEmployerRecord(work_file_ + ".EMR", employer));
  EXPECT_EQ("(Non Employee Pay)", employer.DeductionLabels[5].str());
  store::DataFile state_file, local_file;
  StateTaxTable state{};
  LocalTaxTable local{};
  ASSERT_TRUE(OpenStateTable(state_file, work_file_, state));
  ASSERT_TRUE(OpenLocalTable(local_file, work_file_, local));
  store::CloseFile(state_file);
  store::CloseFile(local_file);
  EXPECT_EQ("CA", state.StateCode.str());

  // Every employee reachable through both indexes, every pay type present.
  EmployeeFiles files;
  ASSERT_TRUE(OpenEmployeeFiles(files, work_file_));
  std::set<std::string> pay_types;
  int employee_count = 0;
  ScanEmployees(files, [&](std::int32_t record_number, EmployeeRecord& record) {
    ++employee_count;
    pay_types.insert(record.PayType.str());
    std::int32_t found = 0;
    EXPECT_TRUE(FindByCode(files, record.EmployeeNo.str(), found));
    EXPECT_EQ(record_number, found);
    EXPECT_TRUE(FindByName(files, NameKey(record), found));
    EXPECT_EQ(record_number, found);
  });
  CloseEmployeeFiles(files);
  EXPECT_EQ(8, employee_count);
  EXPECT_EQ((std::set<std::string>{"C", "H", "N", "S", "U"}), pay_types);

  // The companions: half the employees on 2020-or-later W-4s, covering
  // every filing status, the Step 2 box and the Step 3 and 4 amounts.
  FederalCompanion federal_w4{};
  EXPECT_TRUE(LoadFederalCompanion((dir_ / kFederalCompanionFile).string(), federal_w4));
  EmployerCompanion employer_w4{};
  ASSERT_TRUE(LoadEmployerCompanion(work_file_, employer_w4));
  EXPECT_EQ(kDeductionPreTaxAll, DeductionKindOf(employer_w4, 0));
  EXPECT_EQ(kDeductionPreTaxIncome, DeductionKindOf(employer_w4, 1));
  store::DataFile companions;
  ASSERT_TRUE(OpenEmployeeCompanionReadOnly(companions, work_file_));
  ASSERT_TRUE(OpenEmployeeFiles(files, work_file_));
  std::set<std::string> statuses;
  int from_2020 = 0;
  bool step2 = false, step3 = false, step4 = false;
  ScanEmployees(files, [&](std::int32_t record_number, EmployeeRecord& record) {
    EmployeeCompanion c;
    ASSERT_TRUE(ReadEmployeeCompanion(companions, record_number, record.EmployeeNo.str(), c));
    if (!IsFrom2020(c)) return;
    ++from_2020;
    statuses.insert(c.FilingStatus.str());
    step2 = step2 || FlagIs(c.Step2, 'Y');
    step3 = step3 || double(c.Step3) > 0;
    step4 = step4 || double(c.Step4a) > 0 || double(c.Step4b) > 0;
  });
  CloseEmployeeFiles(files);
  store::CloseFile(companions);
  EXPECT_EQ(4, from_2020);
  EXPECT_EQ((std::set<std::string>{"H", "M", "S"}), statuses);
  EXPECT_TRUE(step2 && step3 && step4);
}

TEST_F(DemoCompanyTest, TheEarlierEditionHasNoCompanionFiles) {
  std::string error;
  ASSERT_TRUE(MakeDemoCompany(work_file_, federal_, error, DemoEdition::k2019)) << error;
  FederalTaxTable federal{};
  ASSERT_TRUE(LoadFederalTable(federal_, federal));
  EXPECT_DOUBLE_EQ(4200.00, double(federal.FedAllowance));
  EXPECT_TRUE(fs::exists(work_file_ + ".DAT"));
  for (const std::string& name :
       {work_file_ + ".DA2", work_file_ + ".EM2", (dir_ / kFederalCompanionFile).string()}) {
    EXPECT_FALSE(fs::exists(name)) << name;
  }
}

// The brackets are built from published bounds and rates; each base tax must
// be the tax at its bound by the bracket below, or the table is mistyped.
TEST(DemoTables, BaseTaxesFollowFromTheBrackets) {
  auto check = [](const auto& block, int count, const char* name) {
    for (int j = 1; j < count && double(block.Over[j]) != 0.0; ++j) {
      SCOPED_TRACE(std::string(name) + " bracket " + std::to_string(j + 1));
      const double expected =
          double(block.BaseTax[j - 1]) + (double(block.Over[j]) - double(block.Over[j - 1])) *
                                             double(block.Percent[j - 1]) / 100.0;
      EXPECT_NEAR(expected, double(block.BaseTax[j]), 0.006);
    }
  };
  const FederalTaxTable federal = DemoFederalTable2019();
  check(federal.FedSingleTable, kFederalBrackets, "federal single");
  check(federal.FedMarriedTable, kFederalBrackets, "federal married");
  const FederalTaxTable today = DemoFederalTable();
  check(today.FedSingleTable, kFederalBrackets, "2026 single");
  check(today.FedMarriedTable, kFederalBrackets, "2026 married");
  const FederalCompanion companion = DemoFederalCompanion();
  check(companion.HeadStandard, kFederalBrackets, "2026 head of household");
  check(companion.Step2Single, kFederalBrackets, "2026 Step 2 single");
  check(companion.Step2Married, kFederalBrackets, "2026 Step 2 married");
  check(companion.Step2Head, kFederalBrackets, "2026 Step 2 head of household");
  const StateTaxTable state = DemoStateTable();
  check(state.SingleTable, kStateBrackets, "state single");
  check(state.MarriedTable, kStateBrackets, "state married");
  check(state.HeadOfHouseholdTable, kStateBrackets, "state head of household");
  // A worked figure: $740 a week, single, one allowance.
  EXPECT_NEAR(3463.60, BracketTax(federal.FedSingleTable, 740.0 * 52 - 4200.0), 1e-6);
}

// The published 2019 figures, line by line: federal annual percentage
// method (single), California's exact calculation method (single), its
// credits, standard deductions and SDI.
TEST(DemoTables, PublishedTwentyNineteenFigures) {
  const FederalTaxTable federal = DemoFederalTable2019();
  const double federal_over[] = {0, 3800, 13500, 43275, 88000, 164525, 207900, 514100};
  const double federal_base[] = {0, 0, 970, 4543, 14382.50, 32748.50, 46628.50, 153798.50};
  const double federal_percent[] = {0, 10, 12, 22, 24, 32, 35, 37};
  for (int j = 0; j < kFederalBrackets; ++j) {
    SCOPED_TRACE("federal single line " + std::to_string(j + 1));
    EXPECT_DOUBLE_EQ(federal_over[j], double(federal.FedSingleTable.Over[j]));
    EXPECT_DOUBLE_EQ(federal_base[j], double(federal.FedSingleTable.BaseTax[j]));
    EXPECT_DOUBLE_EQ(federal_percent[j], double(federal.FedSingleTable.Percent[j]));
  }
  const StateTaxTable state = DemoStateTable();
  const double state_over[] = {0,     8544,   20255,  31969,  44377,
                               56085, 286492, 343788, 572980, 1000000};
  const double state_percent[] = {1.1, 2.2, 4.4, 6.6, 8.8, 10.23, 11.33, 12.43, 13.53, 14.63};
  // The schedule has ten lines; the table's remaining lines stay unused.
  constexpr int kLines = static_cast<int>(std::size(state_over));
  static_assert(kLines <= kStateBrackets);
  for (int j = 0; j < kStateBrackets; ++j) {
    SCOPED_TRACE("state single line " + std::to_string(j + 1));
    EXPECT_DOUBLE_EQ(j < kLines ? state_over[j] : 0.0, double(state.SingleTable.Over[j]));
    EXPECT_NEAR(j < kLines ? state_percent[j] : 0.0, double(state.SingleTable.Percent[j]), 1e-9);
  }
  EXPECT_NEAR(129.80, double(state.CaCreditsSingle[1]), 1e-6);
  EXPECT_NEAR(129.80, double(state.CaCreditsMarried[3]), 1e-6);
  EXPECT_DOUBLE_EQ(4401.00, double(state.CaStdDeductionLow));
  EXPECT_DOUBLE_EQ(8802.00, double(state.CaStdDeductionHigh));
  EXPECT_DOUBLE_EQ(1.0, double(state.SdiRate));
  EXPECT_DOUBLE_EQ(118371.00, double(state.SdiWageBase));
}

// The 2026 figures: the standard schedules as published, and the others
// built from the 2026 brackets and standard deductions (single 16,100,
// jointly 32,200, head of household 24,150) as the worksheet's tables are.
TEST(DemoTables, TwentyTwentySixFigures) {
  const FederalTaxTable federal = DemoFederalTable();
  EXPECT_DOUBLE_EQ(4300.00, double(federal.FedAllowance));
  EXPECT_DOUBLE_EQ(184500.00, double(federal.FicaWageBase));
  const double single_over[] = {0, 7500, 19900, 57900, 113200, 209275, 263725, 648100};
  const double married_over[] = {0, 19300, 44100, 120100, 230700, 422850, 531750, 788000};
  const double brackets[] = {0, 12400, 50400, 105700, 201775, 256225, 640600};  // single
  const double head_brackets[] = {0, 17700, 67450, 105700, 201750, 256200, 640600};
  const FederalCompanion c = DemoFederalCompanion();
  EXPECT_EQ(2026, c.TaxYear);
  EXPECT_DOUBLE_EQ(12900.00, double(c.Step1Jointly));
  EXPECT_DOUBLE_EQ(8600.00, double(c.Step1Other));
  EXPECT_DOUBLE_EQ(200000.00, double(c.AddlMedicareThreshold));
  EXPECT_NEAR(0.9, double(c.AddlMedicareRate), 1e-9);
  for (int j = 1; j < kFederalBrackets; ++j) {
    SCOPED_TRACE("line " + std::to_string(j + 1));
    const auto k = static_cast<std::size_t>(j);
    EXPECT_DOUBLE_EQ(single_over[j], double(federal.FedSingleTable.Over[k]));
    EXPECT_DOUBLE_EQ(married_over[j], double(federal.FedMarriedTable.Over[k]));
    EXPECT_DOUBLE_EQ(brackets[j - 1] + 16100 - 8600, double(federal.FedSingleTable.Over[k]));
    EXPECT_DOUBLE_EQ(head_brackets[j - 1] + 24150 - 8600, double(c.HeadStandard.Over[k]));
    EXPECT_NEAR(brackets[j - 1] / 2 + 16100 / 2.0, double(c.Step2Single.Over[k]), 1e-6);
    // Jointly, the brackets are twice the single ones up to the 35 % line.
    if (j < 7) {
      EXPECT_DOUBLE_EQ(brackets[j - 1] + 32200 / 2.0, double(c.Step2Married.Over[k]));
    }
    EXPECT_NEAR(head_brackets[j - 1] / 2 + 24150 / 2.0, double(c.Step2Head.Over[k]), 1e-6);
  }
  EXPECT_DOUBLE_EQ(768700 / 2.0 + 32200 / 2.0, double(c.Step2Married.Over[7]));
}

}  // namespace
}  // namespace payroll
