#include "common/date.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/colors.h"
#include "platform/console.h"

namespace common {
namespace {

TEST(IsLeapYear, CenturyRules) {
  struct Case { int year; bool leap; };
  const Case cases[] = {{1996, true}, {1993, false}, {1900, false}, {2000, true},
                        {1600, true}, {2100, false}, {4000, false}, {2004, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(c.leap, IsLeapYear(c.year));
  }
}

TEST(IsValidDate, MonthsDaysAndLeapYears) {
  struct Case { int month, day, year; bool valid; };
  const Case cases[] = {
      {2, 29, 0, false},  // 1900 is not a leap year
      {2, 29, 96, true},  {2, 28, 0, true},   {2, 29, 4, true},   {2, 30, 96, false},
      {13, 1, 93, false}, {4, 31, 93, false}, {0, 10, 93, false}, {6, 15, 93, true},
      {1, 0, 93, false},  {12, 31, 99, true}, {1, 31, 80, true},  {9, 31, 80, false},
      {11, 30, 80, true}, {8, 31, 80, true},  {7, 32, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << "/" << c.year);
    EXPECT_EQ(c.valid, IsValidDate(c.month, c.day, c.year));
  }
}

class DateFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelb-date-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::string Contents(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(DateFileTest, WritesOneCrLfLineAndReadsItBack) {
  WriteDateFile(Path("KELB3.TDY"), "06/15/93");
  EXPECT_EQ("06/15/93\r\n", Contents("KELB3.TDY"));
  EXPECT_EQ("06/15/93", ReadDateFile(Path("KELB3.TDY")));
}

TEST_F(DateFileTest, ReaderCases) {
  struct Case { const char* name; const char* contents; std::string expected; };
  const Case cases[] = {
      {"missing", nullptr, "01/01/80"},
      {"LF line end", "12/31/92\n", "12/31/92"},
      {"no line end", "03/04/95", "03/04/95"},
      {"only the first line", "03/04/95\r\n01/02/03\r\n", "03/04/95"},
      {"cut to 20 characters", "0123456789ABCDEFGHIJKLMNOP\r\n", "0123456789ABCDEFGHIJ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("KELB3.TDY"));
    if (c.contents) std::ofstream(Path("KELB3.TDY"), std::ios::binary) << c.contents;
    EXPECT_EQ(c.expected, ReadDateFile(Path("KELB3.TDY")));
  }
}

TEST(ClockDate, HasTheWorkingDateShape) {
  const std::string date = ClockDate();
  ASSERT_EQ(8u, date.size());
  EXPECT_EQ('/', date[2]);
  EXPECT_EQ('/', date[5]);
  EXPECT_TRUE(IsValidDate(std::stoi(date.substr(0, 2)), std::stoi(date.substr(3, 2)),
                          std::stoi(date.substr(6, 2))));
}

// The dialog writes KELB3.TDY in the current directory: each test runs in a
// fresh one.
class ConfirmDateTest : public DateFileTest {
 protected:
  void SetUp() override {
    DateFileTest::SetUp();
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    Colors() = ColorScheme{};
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    DateFileTest::TearDown();
  }
  std::string Row(int row) const { return platform::TheScreen().RowText(row); }
  std::filesystem::path old_dir_;
};

TEST_F(ConfirmDateTest, AnswersAndTypedDates) {
  struct Case {
    const char* name;
    const char* stored;  // KELB3.TDY before; nullptr: none
    const char* keys;
    const char* expected;
    int tones;
  };
  const Case cases[] = {
      {"no file offers the default", nullptr, "Y", "01/01/80", 0},
      {"lower-case answers", "03/04/95", "y", "03/04/95", 0},
      {"other keys are ignored", "03/04/95", "x\rqY", "03/04/95", 0},
      {"new date", nullptr, "n061593\rY", "06/15/93", 0},
      {"new date typed with its slashes", nullptr, "n06/15/93\rY", "06/15/93", 0},
      {"leap day of 1996", "03/04/95", "N022996\rY", "02/29/96", 0},
      {"no leap day in 1900", "03/04/95", "N022900\rY", "03/04/95", 1},
      {"month 13", "03/04/95", "N130193\rY", "03/04/95", 1},
      {"April 31", "03/04/95", "N043193\rY", "03/04/95", 1},
      {"month 0", "03/04/95", "N001093\rY", "03/04/95", 1},
      {"fewer than six digits", "03/04/95", "N0615\rY", "03/04/95", 1},
      {"Esc in the date field", "03/04/95", "N\x1bY", "03/04/95", 1},
      {"Esc after six valid digits", "03/04/95", "N061593\x1bY", "03/04/95", 1},
      {"Esc after some digits", "03/04/95", "N06\x1bY", "03/04/95", 1},
      {"a bad date drops the typed one", "03/04/95", "N061593\rN022900\rY", "03/04/95", 1},
      {"two changes", nullptr, "N061593\rN071593\rY", "07/15/93", 0},
      // After a refused date, Enter opens the date field again.
      {"Enter after a refusal", "03/04/95", "N022900\r\r061593\rY", "06/15/93", 1},
      {"Enter otherwise ignored", "03/04/95", "\rY", "03/04/95", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("KELB3.TDY"));
    if (c.stored) WriteDateFile(Path("KELB3.TDY"), c.stored);
    platform::TestBackend& backend = platform::UseTestBackend();
    backend.AddText(c.keys);
    ConfirmDate(false);
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(c.expected, WorkingDate());
    EXPECT_EQ(std::string(c.expected) + "\r\n", Contents("KELB3.TDY"));
    EXPECT_EQ(c.tones, backend.SoundCount(platform::SoundKind::kTone));
    for (int row : {13, 16, 25}) EXPECT_EQ(std::string(80, ' '), Row(row)) << "row " << row;
    EXPECT_FALSE(platform::TheScreen().cursor_visible);
  }
}

TEST_F(ConfirmDateTest, ShowsQuestionAndRefusal) {
  WriteDateFile(Path("KELB3.TDY"), "03/04/95");
  platform::UseTestBackend().AddText("N022900\r");
  EXPECT_THROW(ConfirmDate(false), platform::KeysExhausted);
  EXPECT_EQ("                Is this the correct date ? 03/04/95",
            Row(13).substr(0, 51));
  EXPECT_EQ("                Improper date entered start over again",
            Row(16).substr(0, 54));
  EXPECT_EQ(65, platform::TheScreen().cursor_column);
  EXPECT_EQ(13, platform::TheScreen().cursor_row);
}

TEST_F(ConfirmDateTest, StartsFromTheClockWhenAsked) {
  platform::UseTestBackend().AddText("Y");
  ConfirmDate(true);
  EXPECT_EQ(ClockDate(), WorkingDate());
  EXPECT_EQ(ClockDate() + "\r\n", Contents("KELB3.TDY"));
}

TEST_F(ConfirmDateTest, ReadWorkingDateUsesTheCurrentDirectory) {
  ReadWorkingDate();
  EXPECT_EQ("01/01/80", WorkingDate());
  WriteDateFile(Path("KELB3.TDY"), "11/30/91");
  ReadWorkingDate();
  EXPECT_EQ("11/30/91", WorkingDate());
}

}  // namespace
}  // namespace common
