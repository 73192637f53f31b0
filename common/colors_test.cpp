#include "common/colors.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace common {
namespace {

using Lines = std::vector<std::string>;

const Lines kBuiltInFile = {"7", "0", "0", "7", "7", "0", "0", "7", "15", "7", "112", "15", "15"};
const Lines kCustomFile = {"14", "1", "15", "4", "11", "5", "1", "3", "10", "20", "30", "40", "50"};

std::array<std::uint8_t, 6> AsArray(const PickColors& pick) {
  return {pick.window, pick.frame, pick.header, pick.highlight, pick.alternate,
          pick.alternate_highlight};
}

bool ExitedNonZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

TEST(MakeAttr, CombinesPairWithoutMaskingTheBackground) {
  struct Case { int fg, bg, expected; };
  const Case cases[] = {
      {7, 0, 7}, {0, 7, 112}, {14, 9, 158}, {15, 15, 255},
      {16, 0, 0},   // foreground keeps its low four bits
      {7, 16, 7},   // background 16 falls off the byte
      {3, 8, 131},  // background 8 sets bit 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fg << "," << c.bg);
    EXPECT_EQ(c.expected, MakeAttr(c.fg, c.bg));
  }
}

TEST(ParseColorLine, AcceptsBlanksAroundOneInteger) {
  struct Case { const char* line; std::optional<std::int16_t> expected; };
  const Case cases[] = {
      {"7", 7},       {"  112", 112},   {"15   ", 15},  {"9\t", 9},
      {"+3", 3},      {"-1", -1},       {"300", 300},   {"32767", 32767},
      {"", {}},       {"   ", {}},      {"x", {}},      {"7x", {}},
      {"7 8", 7},     {"7 x", 7},       {"12\tblue", 12},
      {"32768", {}},  {"99999999999", {}}, {"-", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.expected, ParseColorLine(c.line));
  }
}

TEST(ColorScheme, BuiltInValues) {
  ColorScheme scheme;
  scheme.RegularFg = 1;  // overwritten by the load
  ApplyColorFile(std::nullopt, 'C', scheme);
  EXPECT_EQ(7, scheme.Regular());
  EXPECT_EQ(112, scheme.Entered());
  EXPECT_EQ(7, scheme.Help());
  EXPECT_EQ(112, scheme.Lotus());
  EXPECT_EQ(112, scheme.MenuSelect);
  EXPECT_EQ((std::array<std::uint8_t, 6>{15, 15, 7, 112, 15, 15}), scheme.MenuColors());
  // The file that holds the built-in values loads to the same scheme.
  ColorScheme from_file;
  ApplyColorFile(kBuiltInFile, 'C', from_file);
  EXPECT_EQ(ColorScheme{}, from_file);
}

TEST(ColorScheme, LoadsEveryLineInOrder) {
  ColorScheme scheme;
  ApplyColorFile(kCustomFile, 'C', scheme);
  EXPECT_EQ(MakeAttr(14, 1), scheme.Regular());
  EXPECT_EQ(MakeAttr(15, 4), scheme.Entered());
  EXPECT_EQ(MakeAttr(11, 5), scheme.Help());
  EXPECT_EQ(MakeAttr(1, 3), scheme.Lotus());
  EXPECT_EQ((std::array<std::uint8_t, 6>{10, 15, 20, 30, 40, 50}), scheme.MenuColors());
}

TEST(ColorScheme, FileCases) {
  Lines with_blanks_and_extra = kCustomFile;
  for (std::string& line : with_blanks_and_extra) line += "  ";
  with_blanks_and_extra.push_back("99");
  with_blanks_and_extra.push_back("junk after the scheme");
  Lines big_menu_value = kBuiltInFile;
  big_menu_value[10] = "300";  // MenuSelect keeps the low byte: 44
  Lines yellow_on_blue = kBuiltInFile;
  yellow_on_blue[0] = "14";
  yellow_on_blue[1] = "9";
  const Lines short_file = {"14", "1", "15"};

  ColorScheme custom;
  ApplyColorFile(kCustomFile, 'C', custom);
  ColorScheme big = ColorScheme{};
  big.MenuSelect = 44;
  ColorScheme partial;
  partial.RegularFg = 14;
  partial.RegularBg = 1;
  partial.EnteredFg = 15;  // EnteredBg and the rest stay built in

  struct Case { const char* name; std::optional<Lines> file; char kind; ColorScheme expected; };
  const Case cases[] = {
      {"missing file", std::nullopt, 'C', ColorScheme{}},
      {"monochrome ignores the file", kCustomFile, 'M', ColorScheme{}},
      {"trailing blanks and extra lines", with_blanks_and_extra, 'C', custom},
      {"menu value above 255", big_menu_value, 'C', big},
      {"fewer than 13 lines", short_file, 'C', partial},
      {"empty file", Lines{}, 'C', ColorScheme{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorScheme scheme;
    scheme.HelpBg = 3;  // every load starts from the built-in values
    ApplyColorFile(c.file, c.kind, scheme);
    EXPECT_EQ(c.expected, scheme);
  }

  ColorScheme scheme;
  ApplyColorFile(yellow_on_blue, 'C', scheme);
  EXPECT_EQ(158, scheme.Regular());
}

TEST(ColorSchemeDeathTest, LineWithoutANumberStopsTheProgram) {
  Lines damaged = kBuiltInFile;
  damaged[9] = "blue";
  ColorScheme scheme;
  EXPECT_EXIT(ApplyColorFile(damaged, 'C', scheme), ExitedNonZero, "Runtime error 106");
}

TEST(PickColors, TakeHelpPairAndSelectLine) {
  Lines file = kCustomFile;
  file[9] = "not read";  // line 10 is skipped unread
  ColorScheme scheme;
  PickColors pick;
  ApplyPickColorFile(file, 'C', scheme, pick);
  const std::uint8_t help = MakeAttr(11, 5);
  EXPECT_EQ((std::array<std::uint8_t, 6>{help, help, help, 30, help, 30}), AsArray(pick));
  EXPECT_EQ(MakeAttr(14, 1), scheme.Regular());
  EXPECT_EQ(15, scheme.MenuFrame);  // menu attributes are not touched
}

TEST(PickColors, MissingFileOrMonochrome) {
  ColorScheme scheme;
  scheme.HelpFg = 2;
  scheme.MenuBody = 9;
  PickColors pick;
  ApplyPickColorFile(std::nullopt, 'C', scheme, pick);
  EXPECT_EQ(2, scheme.HelpFg);  // nothing changes without a file
  EXPECT_EQ(AsArray(PickColors{}), AsArray(pick));

  ApplyPickColorFile(kCustomFile, 'M', scheme, pick);
  EXPECT_EQ(7, scheme.HelpFg);   // the pairs go back to built-in values
  EXPECT_EQ(9, scheme.MenuBody);
  EXPECT_EQ(AsArray(PickColors{}), AsArray(pick));  // the pick list keeps its own colours
}

}  // namespace
}  // namespace common
