#include "data_edit/table_editors.h"

#include <cstring>

#include <filesystem>

#include <gtest/gtest.h>

#include <cstring>

#include "common/screen/test_keys.h"
#include "data_edit/edit_test_fixture.h"
#include "data_edit/editors.h"
#include "data_edit/record_io.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_files.h"

namespace data_edit {
namespace {

using platform::kKeyEnter;
using platform::kKeyEsc;
const platform::Key kPgDn = platform::kKeyPgDn;
using screen::testing::Keys;
const platform::Key kF10 = platform::FunctionKey(10);

class TableEditorTest : public EditTest {
 protected:
  EditContext Context() const { return {"ACME", Directory()}; }
  platform::TestBackend& Backend() const {
    return static_cast<platform::TestBackend&>(platform::TheBackend());
  }
  template <typename Record>
  Record ReadBack(const std::string& name) const {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(LoadResult::kLoaded, LoadSingleRecord(name, sizeof(Record), bytes));
    Record record{};
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
  }
  template <typename Record>
  static void ExpectSameBytes(const Record& expected, const Record& actual) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(&expected);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&actual);
    for (std::size_t i = 0; i < sizeof(Record); ++i) {
      EXPECT_EQ(a[i], b[i]) << "byte " << i;
    }
  }
};

TEST_F(TableEditorTest, FederalEditorWritesTheRecordFieldByField) {
  platform::UseTestBackend(Keys({"4200\r", "1.45\r", "132900\r", "6.2\r", "132900\r",
                                 // Single brackets: bracket 1 at 0 and 10 %, bracket 2.
                                 "\r", "\r", "10\r", "9700\r", "970\r", "12\r", kPgDn,
                                 // Married brackets, bracket 1.
                                 "\r", "\r", "10.5", kF10}));
  EditFederalTable(Context());
  EXPECT_EQ(0u, Backend().keys_left());

  payroll::FederalTaxTable expected{};
  expected.FedAllowance = 4200.0;
  expected.MedicareRate = 1.45;
  expected.MedicareWageBase = 132900.0;
  expected.FicaRate = 6.2;
  expected.FicaWageBase = 132900.0;
  expected.FedSingleTable.Percent[0] = 10.0;
  expected.FedSingleTable.Over[1] = 9700.0;
  expected.FedSingleTable.BaseTax[1] = 970.0;
  expected.FedSingleTable.Percent[1] = 12.0;
  expected.FedMarriedTable.Percent[0] = 10.5;
  ExpectSameBytes(expected, ReadBack<payroll::FederalTaxTable>("KELB3.FTX"));
  // The file holds the header and the one record.
  EXPECT_EQ(2u * payroll::kFederalTableLength, Contents("KELB3.FTX").size());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
}

TEST_F(TableEditorTest, TheCalculatorsNumberIsKeptOnlyWhenTheFieldCanShowIt) {
  // The Medicare rate ("###.####"): 2000 is too wide and refused with the
  // tone; 1.234567 is kept as the field shows it.
  const platform::Key kF3 = platform::FunctionKey(3);
  platform::UseTestBackend(Keys({"\r", kF3, "2000", kF10, kF3, "1.234567", kF10, kF10}));
  EditFederalTable(Context());
  EXPECT_EQ(0u, Backend().keys_left());
  EXPECT_EQ(1, Backend().SoundCount(platform::SoundKind::kTone));
  EXPECT_NEAR(1.2346, ReadBack<payroll::FederalTaxTable>("KELB3.FTX").MedicareRate, 1e-9);
}

TEST_F(TableEditorTest, StateEditorKeepsBytesItDoesNotShow) {
  payroll::StateTaxTable before = payroll::DemoStateTable();
  std::memset(before.Reserved1.data(), 0x55, before.Reserved1.size());
  std::memset(before.Reserved3.data(), 0x66, before.Reserved3.size());
  before.StateCode.chars[1] = 'A';
  before.StateCode.length = 1;  // "C", with a filler byte after it
  ASSERT_TRUE(payroll::WriteSingleRecordFile("ACME.STX", &before, sizeof before));

  // State code "NY", income tax "Y"; then the head-of-household page.
  platform::UseTestBackend(
      Keys({"ny\r", "y\r", kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, "1000\r", "5", kF10}));
  EditStateTable(Context());
  EXPECT_EQ(0u, Backend().keys_left());

  payroll::StateTaxTable expected = before;
  expected.StateCode.length = 2;
  expected.StateCode.chars = {'N', 'Y'};
  expected.HasIncomeTax = "Y";
  expected.HeadOfHouseholdTable.Over[0] = 1000.0;
  expected.HeadOfHouseholdTable.BaseTax[0] = 5.0;
  ExpectSameBytes(expected, ReadBack<payroll::StateTaxTable>("ACME.STX"));
}

TEST_F(TableEditorTest, LocalEditorWritesItsFields) {
  platform::UseTestBackend(Keys(
      {"Y\r", "P\r", "1.5\r", "T\r", "S\r", kPgDn, "A\r", "100\r", kPgDn, kPgDn, "20000", kF10}));
  EditLocalTable(Context());
  payroll::LocalTaxTable expected{};
  expected.HasIncomeTax = "Y";
  expected.TaxMethod = "P";
  expected.FlatPercent = 1.5;
  expected.TaxBase = "T";
  expected.TaxBaseTax = "S";
  expected.StdDeductionKind = "A";
  expected.StdDeductionSingle = 100.0;
  expected.MarriedTable.Over[0] = 20000.0;
  ExpectSameBytes(expected, ReadBack<payroll::LocalTaxTable>("ACME.LTX"));
}

TEST_F(TableEditorTest, EmployerEditorPadsTextsToTheirWidth) {
  platform::UseTestBackend(
      Keys({"Acme Tools\r", "1 Main St\r", "Springfield\r", "il\r", "62701\r", "12-3456789\r",
            kPgDn, "Medical\r", "\r", "\r", "\r", "\r", "(Non Employee Pay)\r", "Office", kF10}));
  EditEmployer(Context());
  auto padded = [](const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
  };
  payroll::EmployerRecord expected{};
  expected.EmployerName = padded("Acme Tools", 40);
  expected.EmployerStreet = padded("1 Main St", 35);
  expected.EmployerCity = padded("Springfield", 20);
  expected.EmployerState = "IL";
  expected.EmployerZip = padded("62701", 10);
  expected.FederalTaxId = padded("12-3456789", 15);
  expected.DeductionLabels[0] = padded("Medical", 25);
  expected.DeductionLabels[5] = padded("(Non Employee Pay)", 25);
  expected.CostLabels[0] = padded("Office", 25);
  ExpectSameBytes(expected, ReadBack<payroll::EmployerRecord>("ACME.EMR"));
  // The employer's figures are the owner's alone, whatever the umask.
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status("ACME.EMR").permissions());
}

TEST_F(TableEditorTest, EscDiscardsAndMakesNoFile) {
  platform::UseTestBackend(Keys({"Acme", kKeyEnter, kKeyEsc}));
  EditEmployer(Context());
  EXPECT_FALSE(Exists("ACME.EMR"));

  const payroll::LocalTaxTable before = payroll::DemoLocalTable();
  ASSERT_TRUE(payroll::WriteSingleRecordFile("ACME.LTX", &before, sizeof before));
  const std::string bytes = Contents("ACME.LTX");
  platform::UseTestBackend(Keys({"N\r", "T\r", kKeyEsc}));
  EditLocalTable(Context());
  EXPECT_EQ(bytes, Contents("ACME.LTX"));
}

TEST_F(TableEditorTest, FlagOutsideItsLettersIsRefusedWithBoxOne) {
  // "X" for Y/N: the tone and box 1 (one key), then the field again.
  platform::UseTestBackend(Keys({"x\r", kKeyEnter, "n", kF10}));
  EditLocalTable(Context());
  EXPECT_EQ(0u, Backend().keys_left());
  EXPECT_EQ(1, Backend().SoundCount(platform::SoundKind::kTone));
  EXPECT_TRUE(payroll::FlagIs(ReadBack<payroll::LocalTaxTable>("ACME.LTX").HasIncomeTax, 'N'));
}

TEST_F(TableEditorTest, FieldHelpShowsTheFieldsBox) {
  struct Case {
    int presses_of_enter;
    int row;
    const char* text;
  };
  const Case cases[] = {
      {0, 8, "There is no help screen."},  // employer name: box 8
      {5, 6, "When asked for the I.D."},   // federal tax I.D.: box 9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::TestBackend& backend = platform::UseTestBackend();
    for (int i = 0; i < c.presses_of_enter; ++i) backend.AddKeys({kKeyEnter});
    backend.AddKeys({platform::FunctionKey(2)});
    EXPECT_THROW(EditEmployer(Context()), platform::KeysExhausted);
    EXPECT_NE(std::string::npos, Row(c.row).find(c.text)) << Row(c.row);
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
  }
}

TEST_F(TableEditorTest, FederalEditorKeepsTheW4TablesInTheirOwnFile) {
  // Editing only KELB3.FTX's pages adds no companion file.
  platform::UseTestBackend(Keys({"4300", kF10}));
  EditFederalTable(Context());
  EXPECT_FALSE(Exists(payroll::kFederalCompanionFile));
  const std::string ftx = Contents("KELB3.FTX");

  // Page 4: year, Step 1 amounts, Additional Medicare; page 5 head of
  // household bracket 2 (Enter on page 4's last field turns the page); page
  // 8 the Step 2 head of household bracket 1.
  platform::UseTestBackend(Keys({kPgDn,
                                 kPgDn,
                                 kPgDn,
                                 "2026\r",
                                 "12900\r",
                                 "8600\r",
                                 "200000\r",
                                 "0.9\r",
                                 /* on to page 5 */ "\r",
                                 "\r",
                                 "\r",
                                 "24150\r",
                                 "0\r",
                                 "10\r",
                                 kPgDn,
                                 kPgDn,
                                 kPgDn,
                                 "\r",
                                 "\r",
                                 "10",
                                 kF10}));
  EditFederalTable(Context());
  EXPECT_EQ(0u, Backend().keys_left());
  EXPECT_EQ(ftx, Contents("KELB3.FTX"));  // its bytes untouched
  payroll::FederalCompanion expected{};
  expected.TaxYear = 2026;
  expected.Step1Jointly = 12900.0;
  expected.Step1Other = 8600.0;
  expected.AddlMedicareThreshold = 200000.0;
  expected.AddlMedicareRate = 0.9;
  expected.HeadStandard.Over[1] = 24150.0;
  expected.HeadStandard.Percent[1] = 10.0;
  expected.Step2Head.Percent[0] = 10.0;
  payroll::FederalCompanion actual{};
  ASSERT_TRUE(payroll::LoadFederalCompanion(payroll::kFederalCompanionFile, actual));
  ExpectSameBytes(expected, actual);
}

TEST_F(TableEditorTest, EmployerEditorSetsTheDeductionKinds) {
  const payroll::EmployerRecord employer = payroll::DemoEmployer();
  ASSERT_TRUE(payroll::WriteSingleRecordFile("ACME.EMR", &employer, sizeof employer));
  // The employer's own pages alone: no companion file is made.
  platform::UseTestBackend(Keys({kF10}));
  EditEmployer(Context());
  EXPECT_FALSE(Exists("ACME.EM2"));

  // Third page: every kind shows "A"; deduction 1 a 401(k), 2 a section 125
  // plan; "X" is refused with the tone.
  platform::UseTestBackend(Keys({kPgDn, kPgDn, "k\r", "x\r", kKeyEnter, "c", kF10}));
  EditEmployer(Context());
  EXPECT_EQ(0u, Backend().keys_left());
  EXPECT_EQ(1, Backend().SoundCount(platform::SoundKind::kTone));
  ExpectSameBytes(employer, ReadBack<payroll::EmployerRecord>("ACME.EMR"));
  payroll::EmployerCompanion kinds{};
  ASSERT_TRUE(payroll::LoadEmployerCompanion("ACME", kinds));
  const char expected[] = {'K', 'C', 'A', 'A', 'A', 'A'};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], payroll::DeductionKindOf(kinds, i)) << i;
}

}  // namespace
}  // namespace data_edit
