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
}

// The brackets are built from published bounds and rates; each base tax must
// be the tax at its bound by the bracket below, or the table is mistyped.
TEST(DemoTables, BaseTaxesFollowFromTheBrackets) {
  auto check = [](const auto& block, int count, const char* name) {
    for (int j = 1; j < count && double(block.Over[j]) != 0.0; ++j) {
      SCOPED_TRACE(std::string(name) + " bracket " + std::to_string(j + 1));
      const double expected = double(block.BaseTax[j - 1]) +
                              (double(block.Over[j]) - double(block.Over[j - 1])) *
                                  double(block.Percent[j - 1]) / 100.0;
      EXPECT_NEAR(expected, double(block.BaseTax[j]), 0.006);
    }
  };
  const FederalTaxTable federal = DemoFederalTable();
  check(federal.FedSingleTable, kFederalBrackets, "federal single");
  check(federal.FedMarriedTable, kFederalBrackets, "federal married");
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
  const FederalTaxTable federal = DemoFederalTable();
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

}  // namespace
}  // namespace payroll
