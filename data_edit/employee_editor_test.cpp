#include "data_edit/employee_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "common/screen/test_keys.h"
#include "data_edit/edit_test_fixture.h"
#include "data_edit/editors.h"
#include "data_edit/employee_layout.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"

namespace data_edit {
namespace {

using platform::kKeyEnter;
using platform::kKeyEsc;
using screen::testing::Keys;
const platform::Key kF10 = platform::FunctionKey(10);
const platform::Key kPgDn = platform::kKeyPgDn;

std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

class EmployeeEditorTest : public EditTest {
 protected:
  EditContext Context() const { return {"ACME", Directory()}; }
  platform::TestBackend& Backend() const {
    return static_cast<platform::TestBackend&>(platform::TheBackend());
  }
  void Run(const std::vector<platform::Key>& keys) {
    platform::UseTestBackend(keys);
    EditEmployees(Context());
    EXPECT_EQ(0u, Backend().keys_left());
  }
  // Record number of a code and of a name key; 0 when not found.
  std::int32_t ByCode(const std::string& code) {
    payroll::EmployeeFiles files;
    EXPECT_TRUE(payroll::OpenEmployeeFiles(files, "ACME"));
    std::int32_t record_number = 0;
    const bool found = payroll::FindByCode(files, code, record_number);
    payroll::CloseEmployeeFiles(files);
    return found ? record_number : 0;
  }
  std::int32_t ByName(const std::string& last, const std::string& first) {
    payroll::EmployeeFiles files;
    EXPECT_TRUE(payroll::OpenEmployeeFiles(files, "ACME"));
    std::string key = payroll::NameKey(Padded(last, 20), Padded(first, 20));
    std::int32_t record_number = 0;
    store::FindKey(files.name_index, record_number, key);
    const bool found = store::StoreOk;
    payroll::CloseEmployeeFiles(files);
    return found ? record_number : 0;
  }
  std::vector<payroll::EmployeeRecord> Slots() { return payroll::ReadEverySlot("ACME"); }
};

TEST_F(EmployeeEditorTest, AddMakesTheFilesAndWritesTheRecordFieldByField) {
  Run(Keys({"a",    "e1\r",    "Ann\r",         "Smith\r",    "1 Main St\r", "Springfield\r",
            "il\r", "62701\r", "123-45-6789\r", "07/01/92\r", "s\r",         "26\r",
            "3\r",  "1500\r",  kPgDn,           "m\r",        "h\r",         "2",
            kF10,   "A",       "E2\r",          "Bob\r",      "Jones",       kF10,
            "q"}));
  ASSERT_EQ(2u, Slots().size());

  payroll::EmployeeRecord expected = BlankEmployee();
  expected.EmployeeNo = "E1   ";
  expected.FirstName = Padded("Ann", 20);
  expected.LastName = Padded("Smith", 20);
  // The address where the reports look for it.
  payroll::SetAddress(
      expected, {Padded("1 Main St", 35), Padded("Springfield", 20), "IL", Padded("62701", 10)});
  std::memcpy(reinterpret_cast<std::uint8_t*>(&expected) + kSocialSecurityOffset,
              "\x0B"
              "123-45-6789",
              12);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&expected) + kHireDateOffset,
              "\x08"
              "07/01/92",
              9);
  expected.PayType = "S";
  expected.PayPeriods = 26;
  payroll::SetCostGroup(expected, 3);
  expected.PayRate = 1500.0;
  expected.FedMaritalStatus = "M";
  expected.StateMaritalStatus = "H";
  expected.FedExemptions = 2;
  const payroll::EmployeeRecord actual = Slots()[0];
  EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof expected));

  EXPECT_EQ("Springfield", payroll::AddressOf(actual).city.substr(0, 11));
  EXPECT_EQ(3, payroll::CostGroupOf(actual));
  EXPECT_EQ(1, ByCode("E1   "));
  EXPECT_EQ(2, ByCode("E2   "));
  EXPECT_EQ(1, ByName("Smith", "Ann"));
  EXPECT_EQ(2, ByName("Jones", "Bob"));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
}

TEST_F(EmployeeEditorTest, DuplicateCodeIsRefusedWithBox20) {
  ASSERT_TRUE(
      payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("E1", "Ann", "Smith", 'H')}));
  // Add E1 again: leaving the code field already gives the tone and box 20
  // (a key), then the code field again; Esc gives up.
  Run(Keys({"a", "E1\r", kKeyEnter, kKeyEsc, "q"}));
  EXPECT_EQ(1u, Slots().size());
  EXPECT_EQ(1, Backend().SoundCount(platform::SoundKind::kTone));

  // An employee's own code is not a duplicate of itself.
  Run(Keys({"e", "\r", kF10, "q"}));
  EXPECT_EQ(0, Backend().SoundCount(platform::SoundKind::kTone));
  EXPECT_EQ(1, ByCode("E1   "));

  // Changing E2's code to E1 is refused the same way; E2 stays as it was.
  ASSERT_TRUE(
      payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("E1", "Ann", "Smith", 'H'),
                                           payroll::NewEmployee("E2", "Bob", "Jones", 'H')}));
  Run(Keys({"n", "e", "E1", kF10, kKeyEnter, kKeyEsc, "q"}));
  EXPECT_EQ("E2   ", Slots()[1].EmployeeNo.str());
  EXPECT_EQ(2, ByCode("E2   "));
}

TEST_F(EmployeeEditorTest, EditReKeysOnlyWhatChanged) {
  ASSERT_TRUE(
      payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("E1", "Ann", "Smith", 'H'),
                                           payroll::NewEmployee("E2", "Bob", "Jones", 'H')}));
  // The editor opens on E1; Edit, code E9, last name Brown.
  Run(Keys({"e", "E9\r", "\r", "Brown", kF10, "q"}));
  EXPECT_EQ(0, ByCode("E1   "));
  EXPECT_EQ(1, ByCode("E9   "));
  EXPECT_EQ(0, ByName("Smith", "Ann"));
  EXPECT_EQ(1, ByName("Brown", "Ann"));
  EXPECT_EQ(2, ByName("Jones", "Bob"));
}

TEST_F(EmployeeEditorTest, DeleteMarksTheEmployeeUnemployedAndKeepsIt) {
  ASSERT_TRUE(
      payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("E1", "Ann", "Smith", 'H'),
                                           payroll::NewEmployee("E2", "Bob", "Jones", 'S')}));
  Run(Keys({"n", "d", "n", "d", "y", "q"}));  // on E2: a "no", then a "yes"
  const std::vector<payroll::EmployeeRecord> slots = Slots();
  ASSERT_EQ(2u, slots.size());
  EXPECT_TRUE(payroll::FlagIs(slots[0].PayType, 'H'));
  EXPECT_TRUE(payroll::FlagIs(slots[1].PayType, 'U'));
  EXPECT_EQ(2, ByCode("E2   "));
  EXPECT_EQ(2, ByName("Jones", "Bob"));
}

TEST_F(EmployeeEditorTest, AHireDateMustBeARealDate) {
  // 02/30/92 is refused with box 18 (one key); the date typed again is kept,
  // with or without its slashes, as "MM/DD/YY".
  struct Case {
    const char* refused;
    const char* kept;
  };
  const Case cases[] = {{"02/30/92", "02/29/92"}, {"023092", "022992"}, {"02/30/92", "022992"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    for (const std::string& name : Entries()) std::filesystem::remove_all(dir_ / name);
    Run(Keys({"a", "E1\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", c.refused, "\r", kKeyEnter,
              c.kept, kF10, "q"}));
    ASSERT_EQ(1u, Slots().size());
    EXPECT_EQ(1, Backend().SoundCount(platform::SoundKind::kTone));
    EXPECT_EQ(0, Backend().SoundCount(platform::SoundKind::kBell));
    const payroll::EmployeeRecord record = Slots()[0];
    const auto* bytes = reinterpret_cast<const char*>(&record);
    EXPECT_EQ(8, bytes[kHireDateOffset]);
    EXPECT_EQ("02/29/92", std::string(bytes + kHireDateOffset + 1, 8));
  }
}

TEST_F(EmployeeEditorTest, RequiredAndLetterFieldsAreChecked) {
  // F10 with no code: box 27, answered with Esc, abandons the new employee.
  Run(Keys({"a", kF10, kKeyEsc, "q"}));
  EXPECT_EQ(0u, Slots().size());
  // Leaving the code blank: box 23; a pay type X: box 19; a cost group 11:
  // box 24; each needs a key and leaves the field to be typed again.
  Run(Keys({"a",  "\r",  kKeyEnter, "E5\r", "\r", "\r",   "\r",      "\r", "\r", "\r", "\r",
            "\r", "x\r", kKeyEnter, "c\r",  "\r", "11\r", kKeyEnter, "4",  kF10, "q"}));
  ASSERT_EQ(1u, Slots().size());
  EXPECT_EQ(3, Backend().SoundCount(platform::SoundKind::kTone));
  EXPECT_TRUE(payroll::FlagIs(Slots()[0].PayType, 'C'));
  EXPECT_EQ(4, payroll::CostGroupOf(Slots()[0]));
}

TEST_F(EmployeeEditorTest, YearToDateFiguresCanBeBroughtAlong) {
  ASSERT_TRUE(
      payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("E1", "Ann", "Smith", 'H')}));
  // Totals page (after taxes, Federal W-4, standing): regular hours MTD, QTD, YTD.
  Run(Keys({"e", kPgDn, kPgDn, kPgDn, kPgDn, "40\r", "120\r", "480\r", kF10, "q"}));
  const payroll::EmployeeRecord record = Slots()[0];
  EXPECT_EQ(0.0, double(record.RegularHours.Current));
  EXPECT_EQ(40.0, double(record.RegularHours.MTD));
  EXPECT_EQ(120.0, double(record.RegularHours.QTD));
  EXPECT_EQ(480.0, double(record.RegularHours.YTD));
}

TEST_F(EmployeeEditorTest, PreviousAndNextWalkTheCodesAndRingAtTheEnds) {
  ASSERT_TRUE(
      payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("E2", "Bob", "Jones", 'H'),
                                           payroll::NewEmployee("E1", "Ann", "Smith", 'H')}));
  platform::UseTestBackend(Keys({"p", "n", "n"}));
  EXPECT_THROW(EditEmployees(Context()), platform::KeysExhausted);
  // Started on E1, Previous rang, Next went to E2, Next rang.
  EXPECT_EQ(2, Backend().SoundCount(platform::SoundKind::kBell));
  EXPECT_NE(std::string::npos, Row(4).find("E2"));
  EXPECT_EQ(std::string(kCommandBar), Row(24).substr(0, sizeof kCommandBar - 1));
}

TEST_F(EmployeeEditorTest, FindByNameThenNextGoesOnInNameOrder) {
  ASSERT_TRUE(payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("A1", "Ann", "Zeta", 'H'),
                                                   payroll::NewEmployee("B2", "Bob", "Adams", 'H'),
                                                   payroll::NewEmployee("C3", "Cy", "Moss", 'H')}));
  // Find with the code left blank, then the name "adams" (B2). Name order
  // goes on Moss (C3), Zeta (A1); code order would end after C3 with a bell.
  platform::UseTestBackend(Keys({"f", "\r", "adams", platform::FunctionKey(10), "n", "n"}));
  EXPECT_THROW(EditEmployees(Context()), platform::KeysExhausted);
  EXPECT_NE(std::string::npos, Row(4).find("A1")) << Row(4);
  EXPECT_EQ(0, Backend().SoundCount(platform::SoundKind::kBell));
}

TEST_F(EmployeeEditorTest, FindByCodeShowsTheEmployee) {
  ASSERT_TRUE(
      payroll::WriteEmployeeFiles("ACME", {payroll::NewEmployee("A1", "Ann", "Zeta", 'H'),
                                           payroll::NewEmployee("B2", "Bob", "Adams", 'H')}));
  platform::UseTestBackend(Keys({"f", "b2\r"}));
  EXPECT_THROW(EditEmployees(Context()), platform::KeysExhausted);
  EXPECT_NE(std::string::npos, Row(4).find("B2")) << Row(4);
  EXPECT_NE(std::string::npos, Row(6).find("Adams")) << Row(6);
}

// The companion record of employee record `record_number` under `code`.
std::optional<payroll::EmployeeCompanion> CompanionOf(std::int32_t record_number,
                                                      const std::string& code) {
  store::DataFile file;
  if (!payroll::OpenEmployeeCompanionReadOnly(file, "ACME")) return std::nullopt;
  payroll::EmployeeCompanion companion{};
  const bool found = payroll::ReadEmployeeCompanion(file, record_number, code, companion);
  store::CloseFile(file);
  if (!found) return std::nullopt;
  return companion;
}

TEST_F(EmployeeEditorTest, TheW4HasAPageOfItsOwnAndFollowsACodeChange) {
  // Add E1; third page "Federal W-4": 2020 or later, head of household,
  // Step 2 checked, Step 3 2,000, 4(a) 500, 4(b) 1,200, 4(c) 15 a period.
  Run(Keys({"a", "E1\r", kPgDn, kPgDn, "n\r", "h\r", "y\r", "2000\r", "500\r", "1200\r", "15", kF10,
            "q"}));
  ASSERT_EQ(1u, Slots().size());
  EXPECT_EQ(15.0, double(Slots()[0].AddlFedWithholding));
  std::optional<payroll::EmployeeCompanion> w4 = CompanionOf(1, "E1   ");
  ASSERT_TRUE(w4.has_value());
  EXPECT_TRUE(payroll::IsFrom2020(*w4));
  EXPECT_TRUE(payroll::FlagIs(w4->FilingStatus, 'H'));
  EXPECT_TRUE(payroll::FlagIs(w4->Step2, 'Y'));
  EXPECT_EQ(2000.0, double(w4->Step3));
  EXPECT_EQ(500.0, double(w4->Step4a));
  EXPECT_EQ(1200.0, double(w4->Step4b));

  // A status outside S/M/H is refused with the tone; a new code carries the
  // W-4 along and leaves nothing under the old one.
  Run(Keys({"e", "E9\r", kPgDn, kPgDn, "\r", "x\r", kKeyEnter, "m", kF10, "q"}));
  EXPECT_EQ(1, Backend().SoundCount(platform::SoundKind::kTone));
  EXPECT_FALSE(CompanionOf(1, "E1   ").has_value());
  w4 = CompanionOf(1, "E9   ");
  ASSERT_TRUE(w4.has_value());
  EXPECT_TRUE(payroll::FlagIs(w4->FilingStatus, 'M'));
  EXPECT_EQ(2000.0, double(w4->Step3));
}

TEST_F(EmployeeEditorTest, AnOldCompanyGetsItsCompanionAndTheTaxedWagesAreShown) {
  // A company of the first format: no W.DA2. E1 was paid 1,000.00 this
  // year, 100.00 of it as reported tips.
  const payroll::FederalTaxTable federal = payroll::DemoFederalTable();
  ASSERT_TRUE(payroll::WriteSingleRecordFile("KELB3.FTX", &federal, sizeof federal));
  payroll::EmployeeRecord record = payroll::NewEmployee("E1", "Ann", "Smith", 'H');
  record.RegularPay.YTD = 900.0;
  record.ReportedTips.YTD = 100.0;
  record.RegularPay.QTD = 900.0;
  record.ReportedTips.QTD = 100.0;
  ASSERT_TRUE(payroll::WriteEmployeeFiles("ACME", {record}));
  ASSERT_FALSE(Exists("ACME.DA2"));

  // Edit, to the sixth page (the taxable wages as taxed).
  platform::UseTestBackend(Keys({"e", kPgDn, kPgDn, kPgDn, kPgDn, kPgDn}));
  EXPECT_THROW(EditEmployees(Context()), platform::KeysExhausted);
  const std::optional<payroll::EmployeeCompanion> w4 = CompanionOf(1, "E1   ");
  ASSERT_TRUE(w4.has_value());
  EXPECT_FALSE(payroll::IsFrom2020(*w4));
  EXPECT_EQ(900.0, double(w4->SocialSecurityWages.YTD));
  EXPECT_EQ(100.0, double(w4->SocialSecurityTips.YTD));
  EXPECT_EQ(1000.0, double(w4->MedicareWages.YTD));
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += Row(row) + "\n";
  EXPECT_NE(std::string::npos, shown.find("Taxable wages to date, as taxed")) << shown;
  EXPECT_NE(std::string::npos, Row(6).find("Soc. sec. wages")) << Row(6);
  EXPECT_NE(std::string::npos, Row(6).find("900.00")) << Row(6);
  EXPECT_NE(std::string::npos, Row(8).find("1000.00")) << Row(8);
  while (screen::WindowCount() > 0) screen::EraseTopWindow();
}

}  // namespace
}  // namespace data_edit
