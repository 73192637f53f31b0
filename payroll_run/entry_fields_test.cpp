#include "payroll_run/entry_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "common/screen/field.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

// Display fields are drawn outside the screen kit for speed; they must look
// exactly as the kit's own mode 'W' draws them, cells and colours alike.
class DisplayFieldTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::InstallBackend(std::make_unique<platform::TestBackend>());
    common::Colors() = common::ColorScheme{};
    common::Colors().EnteredFg = 14;
    common::Colors().EnteredBg = 1;
  }
  static std::vector<platform::Cell> Row(int row) {
    std::vector<platform::Cell> cells;
    for (int column = 1; column <= platform::kColumns; ++column) {
      cells.push_back(platform::TheScreen().At(column, row));
    }
    return cells;
  }
  static std::string Text(int row) { return platform::TheScreen().RowText(row); }
};

TEST_F(DisplayFieldTest, NumbersLookAsTheKitDrawsThem) {
  const char* const masks[] = {"######.##", "Regular Hours Worked:       ####.###",
                               "Pay Rate:                   #####.##", "Hours: ##.#"};
  const double values[] = {0,        -0.0,     0.004,   -0.004,    0.005,      -0.005,  1.005,
                           2.375,    -2.375,   12.5,    -500,      740,        99999.99, 999999.99,
                           9999.9999, 1234567, -99999.99, -999999.99, 1e300,   -1e16,
                           std::numeric_limits<double>::quiet_NaN(), 0.0005, 18.375 * 4, 7.333 * 3};
  for (const char* mask : masks) {
    for (double value : values) {
      SCOPED_TRACE(std::string(mask) + " " + std::to_string(value));
      platform::TheScreen().Fill(1, 1, 80, 3, 7);
      store::Real field = value;
      double kit_value = field;  // what a record holds after the 6-byte round trip
      int key = 0;
      int cursor = 0;
      screen::EditField('W', 3, 2, 25, common::Colors().Regular(), common::Colors().Entered(), key,
                        cursor, kit_value, mask);
      EXPECT_EQ(0, EditNumber('W', 3, 3, field, mask, cursor));
      EXPECT_EQ(Text(2), Text(3));
      EXPECT_EQ(Row(2), Row(3));
    }
  }
}

TEST_F(DisplayFieldTest, IntegersAndTextsLookAsTheKitDrawsThem) {
  for (std::int16_t value : {0, 7, -7, 26, 99, 100, -32768, 32767}) {
    for (const char* mask : {"Pay Period:                       ##", "State: ##", "#####"}) {
      SCOPED_TRACE(std::string(mask) + " " + std::to_string(value));
      platform::TheScreen().Fill(1, 1, 80, 3, 7);
      std::int16_t kit_value = value;
      int key = 0;
      int cursor = 0;
      screen::EditField('W', 5, 1, 25, common::Colors().Regular(), common::Colors().Entered(), key,
                        cursor, kit_value, mask);
      store::Int16 field = value;
      EditInteger('W', 5, 2, field, mask, cursor);
      EXPECT_EQ(Row(1), Row(2));
    }
  }
  for (const char* value : {"", "M", "10001", "SMITH", "A NAME LONGER THAN TWENTY CHARS"}) {
    for (const char* mask : {"Employee No: >>>>>", "Marital Status Fed : >", "Last Name: ####################",
                             "Date: &&/&&/&&"}) {
      SCOPED_TRACE(std::string(mask) + " " + value);
      platform::TheScreen().Fill(1, 1, 80, 3, 7);
      std::string kit_value = value;
      int key = 0;
      int cursor = 0;
      screen::EditField('W', 5, 1, 25, common::Colors().Regular(), common::Colors().Entered(), key,
                        cursor, kit_value, mask);
      store::ShortString<40> field;
      field = value;
      EditText('W', 5, 2, field, mask, cursor);
      EXPECT_EQ(Row(1), Row(2));
    }
  }
}

}  // namespace
}  // namespace payroll_run
