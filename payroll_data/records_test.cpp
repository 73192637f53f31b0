/*
 * Checks that the payroll record types keep each field at a fixed byte offset, and that the Flag
 * and deduction-label helpers read them as expected. Each layout test fills a value-initialized
 * record, copies its raw bytes with ImageOf and compares Slices of that image with the expected
 * bytes. A short string shows as a length byte followed by its characters, a small integer as two
 * bytes with the low byte first, and a real as the six bytes store::EncodeReal writes.
 */
#include "payroll_data/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace payroll {
namespace {

// The record's in-memory bytes, so an offset into this image is the field's offset in the struct.
template <typename Record>
std::vector<std::uint8_t> ImageOf(const Record& record) {
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// The six bytes store::EncodeReal writes for a value, which is the width each Real field is
// compared over.
std::vector<std::uint8_t> RealBytes(double value) {
  std::uint8_t bytes[6];
  store::EncodeReal(value, bytes);
  return {bytes, bytes + 6};
}

// Bytes [offset, offset + width) of an image; the range must lie inside the record.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& image, int offset, int width) {
  return {image.begin() + offset, image.begin() + offset + width};
}

TEST(EmployeeRecord, FieldsLandAtTheirFileOffsets) {
  EmployeeRecord record{};
  record.EmployeeNo = "12 AB";
  record.PayPeriods = 52;
  record.PayRate = 10.0;
  record.PayType = "H";
  record.StateExtraAllowances = -2;
  record.VacationPay.YTD = 1234.5;
  record.DeductionsYTD[5] = -300.0;
  record.EditorBlock4[6] = 0xAB;
  const std::vector<std::uint8_t> image = ImageOf(record);

  // "12 AB" has five characters, so the length byte 5 comes first, at offset 2, followed by the
  // text.
  EXPECT_EQ((std::vector<std::uint8_t>{5, '1', '2', ' ', 'A', 'B'}), Slice(image, 2, 6));
  EXPECT_EQ((std::vector<std::uint8_t>{52, 0}), Slice(image, 167, 2));
  EXPECT_EQ(RealBytes(10.0), Slice(image, 169, 6));
  EXPECT_EQ((std::vector<std::uint8_t>{1, 'H'}), Slice(image, 283, 2));
  // -2 stored in two bytes of two's complement, low byte first, is 0xFE, 0xFF.
  EXPECT_EQ((std::vector<std::uint8_t>{0xFE, 0xFF}), Slice(image, 293, 2));
  // VacationPay begins at 817, and its YTD field lies 18 bytes into it.
  EXPECT_EQ(RealBytes(1234.5), Slice(image, 817 + 18, 6));
  // DeductionsYTD starts at 733, and element 5 lies 5 x 6 = 30 bytes in.
  EXPECT_EQ(RealBytes(-300.0), Slice(image, 733 + 30, 6));
  EXPECT_EQ(0xAB, image[847]);
}

TEST(TableRecords, FieldsLandAtTheirFileOffsets) {
  FederalTaxTable federal{};
  federal.FicaWageBase = 50000.0;
  federal.FedMarriedTable.Percent[7] = 28.0;
  const auto federal_image = ImageOf(federal);
  EXPECT_EQ(RealBytes(50000.0), Slice(federal_image, 24, 6));
  EXPECT_EQ(RealBytes(28.0), Slice(federal_image, 324, 6));

  StateTaxTable state{};
  state.StateCode = "CA";
  state.SingleTable.Over[1] = 7000.0;
  state.HeadOfHouseholdTable.Percent[11] = 9.3;
  state.HalfFedTax = "H";
  const auto state_image = ImageOf(state);
  EXPECT_EQ((std::vector<std::uint8_t>{2, 'C', 'A'}), Slice(state_image, 13, 3));
  EXPECT_EQ(RealBytes(7000.0), Slice(state_image, 202, 6));
  // Percent[11] of the head-of-household block ends at 838 + 6 = 844, where HalfFedTax begins.
  EXPECT_EQ(RealBytes(9.3), Slice(state_image, 838, 6));
  EXPECT_EQ((std::vector<std::uint8_t>{1, 'H'}), Slice(state_image, 844, 2));

  LocalTaxTable local{};
  local.TaxBaseTax = "S";
  local.MarriedTable.Over[0] = 1.0;
  local.WageLimit = 7000.0;
  const auto local_image = ImageOf(local);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 'S'}), Slice(local_image, 39, 2));
  EXPECT_EQ(RealBytes(1.0), Slice(local_image, 337, 6));
  EXPECT_EQ(RealBytes(7000.0), Slice(local_image, 555, 6));

  EmployerRecord employer{};
  employer.DeductionLabels[5] = "(Non Employee Pay)";
  employer.CostLabels[9] = "X";
  const auto employer_image = ImageOf(employer);
  // "(Non Employee Pay)" has 18 characters, so label 5 holds the length byte 18 at 290 and its
  // first character at 291.
  EXPECT_EQ(18, employer_image[290]);
  EXPECT_EQ('(', employer_image[291]);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 'X'}), Slice(employer_image, 550, 2));
}

TEST(Flag, MatchesOnlyTheWholeOneLetterText) {
  Flag flag;
  EXPECT_FALSE(FlagIs(flag, 'Y'));  // empty
  flag = "y";
  // A lowercase letter does not match, because the comparison is case sensitive.
  EXPECT_FALSE(FlagIs(flag, 'Y'));
  flag = "Y";
  EXPECT_TRUE(FlagIs(flag, 'Y'));
  flag.length = 0;  // the letter stays in the filler
  EXPECT_FALSE(FlagIs(flag, 'Y'));
}

TEST(DeductionLabelText, TrimsCutsAndAddsThePeriod) {
  struct Case {
    const char* label;
    const char* shown;
  };
  const Case cases[] = {
      {"", "."},
      {"                         ", "."},
      {"Medical                  ", "Medical."},
      {"Retirement Fund", "Retireme."},
      {"Savings Bonds", "Savings ."},
      {"(Non Employee Pay)       ", "(Non Emp."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmployerRecord employer{};
    employer.DeductionLabels[2] = c.label;
    // Position 3 reads DeductionLabels[2], so positions count from 1. Trailing spaces are trimmed
    // before the cut to eight characters, which is why "Savings Bonds" keeps its space as "Savings
    // ." while "Medical" loses its padding.
    EXPECT_EQ(c.shown, DeductionLabelText(employer, 3));
  }
  EmployerRecord employer{};
  employer.DeductionLabels[0] = "Medical";
  // Position 0 gives only the period even though label 0 is set, and so does position 7, whose
  // label is empty here.
  EXPECT_EQ(".", DeductionLabelText(employer, 0));
  EXPECT_EQ(".", DeductionLabelText(employer, 7));
}

}  // namespace
}  // namespace payroll
