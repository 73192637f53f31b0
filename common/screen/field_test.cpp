#include "common/screen/field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/screen/test_keys.h"
#include "platform/console.h"

namespace screen {
namespace {

using platform::FunctionKey;
using platform::Key;
using platform::kKeyBackspace;
using platform::kKeyCtrlEnd;
using platform::kKeyDel;
using platform::kKeyEnd;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyHome;
using platform::kKeyIns;
using platform::kKeyLeft;
using platform::kKeyRight;
using testing::Keys;
using testing::RowUtf8;

constexpr std::uint8_t kRegular = 7;
constexpr std::uint8_t kEntered = 112;

// Records, at every delay, what row 25 showed, and at every key whether the
// cursor was visible.
class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  void Delay(int milliseconds) override {
    rows_at_delay.push_back(platform::TheScreen().RowText(25).substr(0, 20));
    TestBackend::Delay(milliseconds);
  }
  Key ReadKey(const platform::Screen& screen) override {
    cursor_at_key.push_back(screen.cursor_visible);
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::string> rows_at_delay;
  std::vector<bool> cursor_at_key;
};

RecordingBackend& UseRecording(std::vector<Key> keys) {
  auto backend = std::make_unique<RecordingBackend>(std::move(keys));
  RecordingBackend& ref = *backend;
  platform::InstallBackend(std::move(backend));
  platform::ClearScreen(7);
  SetInsertMode(false);
  return ref;
}

struct TextRun {
  std::string value;
  int last_key = -1;
  int cursor_pos = 0;
  int bells = 0;
};

TextRun EditText(char mode, std::string value, std::string_view mask, std::vector<Key> keys) {
  platform::TestBackend& backend = platform::UseTestBackend(std::move(keys));
  SetInsertMode(false);
  TextRun run{std::move(value)};
  EditField(mode, 1, 5, 25, kRegular, kEntered, run.last_key, run.cursor_pos, run.value, mask);
  run.bells = backend.SoundCount(platform::SoundKind::kBell);
  return run;
}

TEST(EditField, MaskCharactersCheckAndCaseTypedCharacters) {
  struct Case {
    const char* mask;
    const char* typed;
    const char* expected;
    int bells;
  };
  const Case cases[] = {
      {"#####", "a#! z", "a#! z", 0},
      {">>>>>", "ab1", "AB1  ", 0},
      {"<<<", "AbC", "abc", 0},
      {"&&&", "1a2", "12 ", 1},
      {"~~~~", "fG1", "f1  ", 1},
      {">>>>>", "12", "12   ", 0},            // blank padding to the input positions
      {"&&/&&/&&", "061593", "061593", 0},    // fixed characters are not part of the value
      {"&&/&&/&&", "06/15/93", "061593", 0},  // typing one just passed steps over it
      {"&&/&&/&&", "0/615", "0615  ", 1},     // but not before it is reached
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const TextRun run = EditText('R', "", c.mask, Keys({c.typed, kKeyEnter}));
    EXPECT_EQ(c.expected, run.value);
    EXPECT_EQ(c.bells, run.bells);
  }
}

TEST(EditField, DrawsPromptAndValueInTheirColours) {
  platform::UseTestBackend();
  int last_key = -1;
  int cursor_pos = 0;
  std::string date = "061593";
  EditField('W', 8, 4, 25, kRegular, kEntered, last_key, cursor_pos, date,
            "Date (MM/DD/YY) &&/&&/&&");
  EXPECT_EQ("Date (MM/DD/YY) 06/15/93", RowUtf8(4, 8, 24));
  EXPECT_EQ(0, last_key);
  EXPECT_EQ(kRegular, platform::TheScreen().At(8, 4).attr);
  EXPECT_EQ(kEntered, platform::TheScreen().At(24, 4).attr);
  EXPECT_EQ(kEntered, platform::TheScreen().At(26, 4).attr);  // the "/" belongs to the field

  std::string code = "12";
  EditField('W', 8, 5, 25, kRegular, kEntered, last_key, cursor_pos, code, "Employee No: >>>>>");
  EXPECT_EQ("Employee No: 12   |", RowUtf8(5, 8, 18) + "|");
  EXPECT_EQ("12", code);  // display never pads the variable
}

TEST(EditField, ModesDecideWhetherTheFirstCharacterReplaces) {
  struct Case {
    char mode;
    std::vector<Key> keys;
    const char* expected;
  };
  const Case cases[] = {
      {'R', Keys({"X", kKeyEnter}), "XELLO"},
      {'R', Keys({kKeyEnter}), "HELLO"},  // untouched: unchanged
      {'L', Keys({"X", kKeyEnter}), "X    "},
      {'L', Keys({kKeyRight, "X", kKeyEnter}), "HXLLO"},
      {'L', Keys({kKeyEnd, kKeyBackspace, kKeyEnter}), "HELL "},
      {'L', Keys({kKeyLeft, "X", kKeyEnter}), "XELLO"},
      {'C', Keys({"X", kKeyEnter}), "X    "},
      {'C', Keys({kKeyRight, kKeyRight, "X", kKeyEnter}), "X    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + " -> " + c.expected);
    EXPECT_EQ(c.expected, EditText(c.mode, "HELLO", ">>>>>", c.keys).value);
  }
}

TEST(EditField, EditingKeys) {
  struct Case {
    const char* start;
    std::vector<Key> keys;
    const char* expected;
  };
  const Case cases[] = {
      {"ABCDE", Keys({kKeyEnd, kKeyBackspace, kKeyEnter}), "ABCD  "},
      {"ABCDE", Keys({kKeyHome, kKeyDel, kKeyEnter}), "BCDE  "},
      {"ABCDE", Keys({kKeyRight, kKeyRight, kKeyCtrlEnd, kKeyEnter}), "AB    "},
      {"ABCDE", Keys({kKeyRight, kKeyIns, "X", kKeyEnter}), "AXBCDE"},
      {"ABCDE", Keys({kKeyLeft, kKeyBackspace, "Z", kKeyEnter}), "ZBCDE "},
      {"ABCDE", Keys({kKeyEnd, "F", kKeyEnter}), "ABCDEF"},
      {"ABCDEF", Keys({kKeyIns, "X", kKeyEnter}), "ABCDEF"},  // full: nothing pushed out
      {"ABCDEF", Keys({kKeyEnd, "G", kKeyBackspace, kKeyEnter}), "ABCDE "},
      {"AB", Keys({kKeyEnd, kKeyLeft, kKeyDel, kKeyEnter}), "A     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " -> " + c.expected);
    EXPECT_EQ(c.expected, EditText('R', c.start, "######", c.keys).value);
  }
}

TEST(EditField, AnyOtherKeyEndsTheFieldWithItsScanCode) {
  struct Case {
    Key key;
    int scan;
  };
  const Case cases[] = {
      {kKeyEnter, 28},        {Key{0, 13}, 28},       {kKeyEsc, 1},
      {FunctionKey(1), 59},   {FunctionKey(3), 61},   {FunctionKey(10), 68},
      {platform::kKeyUp, 72}, {platform::kKeyPgDn, 81}, {platform::kKeyTab, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scan);
    const TextRun run = EditText('R', "AB", ">>>>", Keys({"x", c.key}));
    EXPECT_EQ(c.scan, run.last_key);
    EXPECT_EQ("XB  ", run.value);
    EXPECT_EQ(1, run.cursor_pos);
  }
}

TEST(EditField, CursorShownWhileEditingAndHiddenAfter) {
  RecordingBackend& backend = UseRecording(Keys({"A", kKeyEnter}));
  platform::ShowCursor(false);
  int last_key = 0;
  int cursor_pos = 2;
  std::string value = "WXYZ";
  EditField('R', 10, 3, 25, kRegular, kEntered, last_key, cursor_pos, value, "Code: >>>>");
  EXPECT_EQ((std::vector<bool>{true, true}), backend.cursor_at_key);
  EXPECT_FALSE(platform::TheScreen().cursor_visible);
  EXPECT_EQ("WXAZ", value);
  EXPECT_EQ(3, cursor_pos);
}

TEST(EditField, IntegerRange) {
  struct Case {
    const char* typed;
    std::int16_t expected;
    bool out_of_range;
  };
  const Case cases[] = {
      {"32767", 32767, false}, {"-32768", -32768, false}, {"32768", 0, true},
      {"-32769", 0, true},     {"99999", 0, true},        {"--1", 0, true},
      {"12-", 0, true},        {"7", 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Out of range: the message, then the field again; Ctrl-End from the
    // first position and "0" mend it.
    RecordingBackend& backend =
        UseRecording(Keys({c.typed, kKeyEnter, kKeyHome, kKeyCtrlEnd, "0", kKeyEnter}));
    platform::TheScreen().Write(1, 25, "Message row text", 7);
    int last_key = 0;
    int cursor_pos = 0;
    std::int16_t value = 5;
    EditField('C', 1, 5, 25, kRegular, kEntered, last_key, cursor_pos, value, "Number: ######");
    if (c.out_of_range) {
      EXPECT_EQ(0, value);
      ASSERT_EQ(1u, backend.rows_at_delay.size());
      EXPECT_EQ("Out Of Rangetext    ", backend.rows_at_delay[0]);
      EXPECT_EQ(500, backend.total_delay_ms());
      EXPECT_EQ(0u, backend.keys_left());
    } else {
      EXPECT_EQ(c.expected, value);
      EXPECT_TRUE(backend.rows_at_delay.empty());
      EXPECT_EQ(4u, backend.keys_left());
    }
    EXPECT_EQ("Message row text", RowUtf8(25, 1, 16));  // restored after the message
  }
}

TEST(EditField, IntegersShowRightAligned) {
  platform::UseTestBackend(Keys({"3", kKeyEnter}));
  int last_key = 0;
  int cursor_pos = 0;
  std::int16_t periods = 2;
  EditField('W', 5, 11, 25, kRegular, kEntered, last_key, cursor_pos, periods, "Pay Period: ##");
  EXPECT_EQ("Pay Period:  2", RowUtf8(11, 5, 14));
  EditField('L', 5, 11, 25, kRegular, kEntered, last_key, cursor_pos, periods, "Pay Period: ##");
  EXPECT_EQ(3, periods);
  EXPECT_EQ("Pay Period:  3", RowUtf8(11, 5, 14));
}

TEST(FormatRealForMask, FixedDecimalsRightAligned) {
  struct Case {
    double value;
    const char* mask;
    const char* expected;
  };
  const Case cases[] = {
      {12.5, "######.##", "    12.50"},  {-500, "######.##", "  -500.00"},
      {40, "####.###", "  40.000"},     {1.2345, "####.###", "   1.235"},
      {0.125, "######.##", "     0.13"}, {-0.001, "######.##", "     0.00"},
      {1e7, "######.##", "*********"},  {999999.99, "######.##", "999999.99"},
      {2.5, "Rate: #####", "  2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.expected, FormatRealForMask(c.value, c.mask));
  }
}

TEST(EditField, RealFields) {
  struct Case {
    char mode;
    double start;
    std::vector<Key> keys;
    double expected;
    int bells;  // a character its position does not take
    int tones;  // a digit that would make the number too wide
  };
  const Case cases[] = {
      {'L', 40, Keys({"37.5", kKeyEnter}), 37.5, 0, 0},
      {'L', 1.23456, Keys({kKeyEnter}), 1.23456, 0, 0},  // untouched keeps every bit
      {'L', 0, Keys({"-500", kKeyEnter}), -500, 0, 0},
      {'L', 40, Keys({".5", kKeyEnter}), 0.5, 0, 0},
      {'R', 12.5, Keys({kKeyCtrlEnd, kKeyEnter}), 0, 0, 0},  // blank reads as 0
      // "40  .000" as edited: the cursor after "40" puts a digit before the
      // point, never over it.
      {'L', 40, Keys({kKeyRight, kKeyRight, "9", kKeyEnter}), 409, 0, 0},
      {'L', 40, Keys({kKeyRight, kKeyRight, kKeyRight, kKeyRight, "9", kKeyEnter}), 40, 0, 1},
      // Too wide for "####.###": the fifth whole digit and the fourth
      // decimal are refused with the error tone.
      {'L', 40, Keys({"12345", kKeyEnter}), 1234, 0, 1},
      {'L', 3, Keys({"12.3456", kKeyEnter}), 12.345, 0, 1},
      {'L', 40, Keys({kKeyEnd, "5", kKeyEnter}), 40, 0, 1},
      // A second point, or a minus among the decimals, is refused.
      {'L', 0, Keys({"1.2.3", kKeyEnter}), 1.23, 1, 0},
      {'L', 0, Keys({"1.-5", kKeyEnter}), 1.5, 1, 0},
      // Deleting and inserting shift characters on their side of the point.
      {'L', 40.5,
       Keys({kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyBackspace, kKeyBackspace,
             kKeyBackspace, kKeyBackspace, kKeyEnter}),
       4.5, 0, 0},
      {'L', 40.5, Keys({kKeyHome, kKeyDel, kKeyDel, kKeyEnter}), 0.5, 0, 0},
      {'L', 1234.5, Keys({kKeyIns, kKeyHome, "9", kKeyIns, kKeyEnter}), 1234.5, 0, 1},
      {'L', 12.5, Keys({kKeyIns, kKeyHome, "9", kKeyIns, kKeyEnter}), 912.5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    platform::TestBackend& backend = platform::UseTestBackend(c.keys);
    SetInsertMode(false);
    int last_key = 0;
    int cursor_pos = 0;
    double value = c.start;
    EditField(c.mode, 5, 5, 25, kRegular, kEntered, last_key, cursor_pos, value,
              "Regular Hours Worked:       ####.###");
    EXPECT_DOUBLE_EQ(c.expected, value);
    EXPECT_EQ(28, last_key);
    EXPECT_EQ(c.bells, backend.SoundCount(platform::SoundKind::kBell));
    EXPECT_EQ(c.tones, backend.SoundCount(platform::SoundKind::kTone));
    EXPECT_EQ('.', RowUtf8(5, 37, 1)[0]);  // the point where the mask has it
  }
}

TEST(EditField, RealsEditWithThePointFixed) {
  // While the field is edited: the whole part left-aligned before the
  // point, the cursor stopping on the point at the end of the whole part.
  struct RecordingCursor : platform::TestBackend {
    using TestBackend::TestBackend;
    Key ReadKey(const platform::Screen& screen) override {
      fields.push_back(screen.RowText(3).substr(6, 9));
      columns.push_back(screen.cursor_column);
      return TestBackend::ReadKey(screen);
    }
    std::vector<std::string> fields;
    std::vector<int> columns;
  };
  auto backend =
      std::make_unique<RecordingCursor>(Keys({kKeyEnd, kKeyLeft, kKeyLeft, "7", kKeyEnter}));
  RecordingCursor& ref = *backend;
  platform::InstallBackend(std::move(backend));
  SetInsertMode(false);
  int last_key = 0;
  int cursor_pos = 0;
  double value = 500;
  EditField('L', 1, 3, 25, kRegular, kEntered, last_key, cursor_pos, value, "Pay:  ######.##");
  EXPECT_EQ(
      (std::vector<std::string>{"500   .00", "500   .00", "500   .00", "500   .00", "500   .70"}),
      ref.fields);
  EXPECT_EQ((std::vector<int>{7, 16, 15, 14, 15}), ref.columns);
  EXPECT_DOUBLE_EQ(500.7, value);
  EXPECT_EQ("Pay:     500.70", RowUtf8(3, 1, 15));
}

TEST(EditField, RealShownAgainFormattedAndBadNumberEditedAgain) {
  RecordingBackend& backend =
      UseRecording(Keys({"1-2", kKeyEnter, kKeyBackspace, kKeyBackspace, kKeyEnter}));
  int last_key = 0;
  int cursor_pos = 0;
  double value = 0;
  EditField('L', 50, 3, 25, kRegular, kEntered, last_key, cursor_pos, value, "Bonus  ######.##");
  EXPECT_DOUBLE_EQ(1, value);
  EXPECT_EQ(1u, backend.rows_at_delay.size());
  EXPECT_EQ("Bonus       1.00", RowUtf8(3, 50, 16));
}

}  // namespace
}  // namespace screen
