#include "payroll_data/w4_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"

namespace payroll {
namespace {

class W4FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    work_file_ =
        testing::TempDir() + "kw4" + std::to_string(std::hash<std::string>{}(test) % 1000000);
    RemoveFiles();
  }
  void TearDown() override { RemoveFiles(); }
  void RemoveFiles() {
    for (const char* extension : {".DAT", ".IXC", ".IXN", ".DA2", ".EM2", ".FT2"}) {
      std::remove((work_file_ + extension).c_str());
    }
  }
  std::vector<EmployeeCompanion> ReadCompanions() {
    std::vector<EmployeeCompanion> all;
    store::DataFile file;
    if (!OpenEmployeeCompanionReadOnly(file, work_file_)) return all;
    for (std::int32_t n = 1; n < store::FileRecCount(file); ++n) {
      EmployeeCompanion c;
      store::GetRec(file, n, &c);
      all.push_back(c);
    }
    store::CloseFile(file);
    return all;
  }
  std::string work_file_;
};

TEST_F(W4FilesTest, FederalAndEmployerCompanionsRoundTripAndMissingOnesSaySo) {
  FederalCompanion table{};
  EXPECT_FALSE(LoadFederalCompanion(work_file_ + ".FT2", table));
  table.TaxYear = 2026;
  table.Step1Jointly = 12900.0;
  table.Step2Head.Over[7] = 332375.0;
  ASSERT_TRUE(SaveFederalCompanion(work_file_ + ".FT2", table));
  FederalCompanion read{};
  ASSERT_TRUE(LoadFederalCompanion(work_file_ + ".FT2", read));
  EXPECT_EQ(read.TaxYear, 2026);
  EXPECT_EQ(double(read.Step1Jointly), 12900.0);
  EXPECT_EQ(double(read.Step2Head.Over[7]), 332375.0);

  EmployerCompanion employer{};
  employer.DeductionKind[0].assign("K");
  EXPECT_FALSE(LoadEmployerCompanion(work_file_, employer));
  EXPECT_EQ(employer.DeductionKind[0].length, 0) << "a missing file reads as all after tax";
  employer.DeductionKind[1].assign("K");
  employer.DeductionKind[2].assign("C");
  employer.DeductionKind[3].assign("x");
  employer.CompanyName.assign("KELB DEMO");
  ASSERT_TRUE(SaveEmployerCompanion(work_file_, employer));
  EmployerCompanion again{};
  ASSERT_TRUE(LoadEmployerCompanion(work_file_, again));
  EXPECT_EQ(again.CompanyName.str(), "KELB DEMO");
  const char expected[] = {'A', 'K', 'C', 'A', 'A', 'A', 'A'};
  for (int i = -1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DeductionKindOf(again, i), i < 0 ? 'A' : expected[i]);
  }
}

TEST_F(W4FilesTest, RecordsFollowTheirEmployeeByNumberAndCode) {
  store::DataFile file;
  store::MakeFile(file, work_file_ + ".DA2", kEmployeeCompanionLength);
  ASSERT_TRUE(store::StoreOk);
  EmployeeCompanion c = NewEmployeeCompanion("00007");
  c.W4Kind.assign("N");
  c.Step3 = 2000.0;
  // Record 3 first: the file grows with empty records 1 and 2.
  WriteEmployeeCompanion(file, 3, c);
  EXPECT_EQ(store::FileRecCount(file), 4);
  EmployeeCompanion read{};
  EXPECT_FALSE(ReadEmployeeCompanion(file, 1, "", read)) << "an empty record is no employee's";
  EXPECT_FALSE(ReadEmployeeCompanion(file, 3, "00008", read)) << "another code";
  EXPECT_FALSE(ReadEmployeeCompanion(file, 9, "00007", read)) << "past the end";
  ASSERT_TRUE(ReadEmployeeCompanion(file, 3, "00007", read));
  EXPECT_TRUE(IsFrom2020(read));
  EXPECT_EQ(double(read.Step3), 2000.0);

  EXPECT_TRUE(RecodeEmployeeCompanion(file, 3, "00007", "A1"));
  ASSERT_TRUE(ReadEmployeeCompanion(file, 3, "A1", read));
  EXPECT_EQ(double(read.Step3), 2000.0) << "the W-4 goes with the new code";
  EXPECT_FALSE(RecodeEmployeeCompanion(file, 2, "GONE", "B2")) << "nothing to carry";
  ASSERT_TRUE(ReadEmployeeCompanion(file, 2, "B2", read));
  EXPECT_FALSE(IsFrom2020(read));

  ClearEmployeeCompanion(file, 3);
  EXPECT_FALSE(ReadEmployeeCompanion(file, 3, "A1", read));
  store::CloseFile(file);
}

// An employee of a company made before the companion file: the totals are
// what the reports showed from the earnings and today's FICA flag.
TEST_F(W4FilesTest, MissingCompanionIsMadeWithDerivedTotals) {
  FederalTaxTable federal{};
  federal.FicaWageBase = 1000.00;
  federal.MedicareWageBase = 999999999.00;
  EmployeeRecord under = NewEmployee("U1", "Una", "Under", 'H');
  under.RegularPay = {100.00, 300.00, 500.00, 700.00};
  under.ReportedTips = {10.00, 20.00, 20.00, 50.00};
  EmployeeRecord over = NewEmployee("O1", "Otto", "Over", 'S');
  // 900 before the quarter, 400 in it (100 in the month): the base is
  // crossed in the quarter's first months.
  over.RegularPay = {200.00, 100.00, 400.00, 1300.00};
  EmployeeRecord exempt = NewEmployee("X1", "Xena", "Exempt", 'S');
  exempt.FicaExempt = "Y";
  exempt.RegularPay = {50.00, 50.00, 50.00, 50.00};
  ASSERT_TRUE(WriteEmployeeFiles(work_file_, {under, over, exempt}));

  ASSERT_EQ(EnsureEmployeeCompanion(work_file_, federal), CompanionFile::kCreated);
  EXPECT_EQ(EnsureEmployeeCompanion(work_file_, federal), CompanionFile::kPresent);
  const std::vector<EmployeeCompanion> all = ReadCompanions();
  ASSERT_EQ(all.size(), 3u);
  struct Case {
    const char* code;
    PeriodTotals EmployeeCompanion::*field;
    double current, mtd, qtd, ytd;
  };
  const Case cases[] = {
      {"U1", &EmployeeCompanion::SocialSecurityWages, 100, 300, 500, 700},
      {"U1", &EmployeeCompanion::SocialSecurityTips, 10, 20, 20, 50},
      {"U1", &EmployeeCompanion::MedicareWages, 110, 320, 520, 750},
      {"U1", &EmployeeCompanion::FederalWages, 110, 320, 520, 750},
      // Year 1,300 capped at 1,000; before the quarter 900; before the month 1,200.
      {"O1", &EmployeeCompanion::SocialSecurityWages, 0, 0, 100, 1000},
      {"O1", &EmployeeCompanion::MedicareWages, 200, 100, 400, 1300},
      {"X1", &EmployeeCompanion::SocialSecurityWages, 0, 0, 0, 0},
      {"X1", &EmployeeCompanion::MedicareWages, 0, 0, 0, 0},
      {"X1", &EmployeeCompanion::FederalWages, 50, 50, 50, 50},
      {"O1", &EmployeeCompanion::AddlMedicareWages, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const EmployeeCompanion* found = nullptr;
    for (const EmployeeCompanion& e : all) {
      // Codes are stored blank-padded, as the editor stores them.
      if (e.EmployeeNo.str() == (std::string(c.code) + "   ")) found = &e;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(IsFrom2020(*found));
    const PeriodTotals& t = found->*c.field;
    EXPECT_DOUBLE_EQ(t.Current, c.current);
    EXPECT_DOUBLE_EQ(t.MTD, c.mtd);
    EXPECT_DOUBLE_EQ(t.QTD, c.qtd);
    EXPECT_DOUBLE_EQ(t.YTD, c.ytd);
  }
}

TEST_F(W4FilesTest, RebuildKeepsMatchingRecordsAndMendsTheRest) {
  FederalTaxTable federal{};
  ASSERT_TRUE(WriteEmployeeFiles(work_file_,
                                 {NewEmployee("A", "A", "A", 'H'), NewEmployee("B", "B", "B", 'H'),
                                  NewEmployee("C", "C", "C", 'H')}));
  ASSERT_EQ(EnsureEmployeeCompanion(work_file_, federal), CompanionFile::kCreated);
  store::DataFile file;
  ASSERT_TRUE(OpenEmployeeCompanion(file, work_file_));
  EmployeeCompanion a = NewEmployeeCompanion("A    ");
  a.W4Kind.assign("N");
  WriteEmployeeCompanion(file, 1, a);
  EmployeeCompanion stray = NewEmployeeCompanion("Z");
  WriteEmployeeCompanion(file, 2, stray);  // not B's
  WriteEmployeeCompanion(file, 5, stray);  // beyond every employee
  store::CloseFile(file);

  const CompanionRebuild rebuilt = RebuildEmployeeCompanion(work_file_, federal);
  EXPECT_TRUE(rebuilt.done);
  EXPECT_EQ(rebuilt.kept, 2);     // A and C
  EXPECT_EQ(rebuilt.made, 1);     // B
  EXPECT_EQ(rebuilt.cleared, 1);  // record 5 (record 2 is B's again)
  const std::vector<EmployeeCompanion> all = ReadCompanions();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(IsFrom2020(all[0]));
  EXPECT_EQ(all[1].EmployeeNo.str(), "B    ");
  EXPECT_EQ(all[2].EmployeeNo.str(), "C    ");
}

TEST_F(W4FilesTest, NoEmployeeFileMakesNoCompanion) {
  EXPECT_EQ(EnsureEmployeeCompanion(work_file_, FederalTaxTable{}), CompanionFile::kNoEmployees);
  EXPECT_TRUE(ReadCompanions().empty());
}

}  // namespace
}  // namespace payroll
