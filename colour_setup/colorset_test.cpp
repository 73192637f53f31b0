#include "colour_setup/colorset.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "common/screen/test_keys.h"
#include "common/screen/window.h"
#include "platform/console.h"

namespace colour_setup {
namespace {

namespace fs = std::filesystem;
using platform::kKeyDown;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyRight;
using screen::testing::Keys;
using screen::testing::RowUtf8;

constexpr char kBuiltInFile[] = "7\r\n0\r\n0\r\n7\r\n7\r\n0\r\n0\r\n7\r\n15\r\n7\r\n112\r\n15\r\n15\r\n";

TEST(ColorList, EntriesInOrderWithTheirAttributes) {
  struct Case { int number; const char* name; int attr; };
  const Case cases[] = {
      {1, "BlackOnBlue", 16},     {7, "BlackOnLtGray", 112}, {8, "BlueOnBlack", 1},
      {60, "LtGrayOnBlack", 7},   {105, "WhiteOnBlack", 15}, {120, "YellowOnLtGray", 126},
      {0, "", 0},                 {121, "", 0},              {-1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(c.name, ColorName(c.number));
    EXPECT_EQ(c.attr, ColorAttr(c.number));
  }
}

TEST(ColorList, EveryEntryIsADistinctNonBlinkingPair) {
  ASSERT_EQ(static_cast<std::size_t>(kColorCount), ColorList().size());
  std::set<int> seen;
  for (const NamedColor& colour : ColorList()) {
    SCOPED_TRACE(colour.name);
    EXPECT_LE(colour.name.size(), 18u);
    EXPECT_LT(colour.attr, 128);                       // no blink bit
    EXPECT_NE(colour.attr & 15, (colour.attr >> 4));   // never a colour on itself
    EXPECT_TRUE(seen.insert(colour.attr).second);
  }
}

// Runs the program in a scratch folder that is the current directory.
class ColorSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-colorset-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }
  static void WriteFile(const std::string& contents) {
    std::ofstream(kColorFileName, std::ios::binary) << contents;
  }
  static std::string FileContents() {
    std::ifstream in(kColorFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Lines(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += std::to_string(value) + "\r\n";
    return text;
  }
  fs::path dir_;
  fs::path old_dir_;
};

TEST_F(ColorSetupTest, SaveAndQuitWritesTheWorkingValues) {
  const auto done_save = Keys({"D", "S"});
  struct Case {
    const char* name;
    const char* old_file;  // nullptr: no file
    std::vector<platform::Key> keys;
    std::string expected;
  };
  const Case cases[] = {
      {"no file: the built-in scheme", nullptr, done_save, kBuiltInFile},
      {"WhiteOnBlue for Regular", nullptr, Keys({"R", "WhiteOnBlu", kKeyEnter, "D", "S"}),
       Lines({15, 1, 0, 7, 7, 0, 0, 7, 15, 7, 112, 15, 15})},
      {"a menu value keeps its low byte", "7\r\n0\r\n0\r\n7\r\n7\r\n0\r\n0\r\n7\r\n300\r\n7\r\n112\r\n15\r\n15\r\n",
       done_save, Lines({7, 0, 0, 7, 7, 0, 0, 7, 44, 7, 112, 15, 15})},
      {"pairs come back as attribute halves", "14\n25\n1\n2\n3\n4\n5\n6\n1\n2\n3\n4\n5", done_save,
       Lines({14, 9, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5})},
      // Esc leaves the list with the highlighted colour all the same.
      {"Esc applies the highlight", nullptr, Keys({"H", kKeyRight, kKeyEsc, "D", "S"}),
       Lines({7, 0, 0, 7, 0, 2, 0, 7, 15, 7, 112, 15, 15})},
      // The list opens on the colour picked last, here for Regular.
      {"the list opens on the last pick", nullptr,
       Keys({"R", "YellowOnR", kKeyEnter, "E", kKeyEnter, "D", "S"}),
       Lines({14, 4, 14, 4, 7, 0, 0, 7, 15, 7, 112, 15, 15})},
      // The "Menu" list stays pulled down after a pick; Esc closes it.
      {"Lotus and Frame", nullptr,
       Keys({"M", "L", "RedOnCy", kKeyEnter, "F", "BlueOnG", kKeyEnter, kKeyEsc, "D", "S"}),
       Lines({7, 0, 0, 7, 7, 0, 4, 3, 33, 7, 112, 15, 15})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kColorFileName);
    if (c.old_file != nullptr) WriteFile(c.old_file);
    platform::TestBackend& backend = platform::UseTestBackend(c.keys);
    EXPECT_EQ(Outcome::kSaved, RunColorSetup());
    EXPECT_EQ(c.expected, FileContents());
    EXPECT_EQ(0u, backend.keys_left());
    // Nothing else is left in the folder: the temporary file was renamed.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
}

TEST_F(ColorSetupTest, QuitLeavesTheFileAlone) {
  for (bool has_file : {false, true}) {
    SCOPED_TRACE(has_file);
    fs::remove(kColorFileName);
    if (has_file) WriteFile("1\n2\n3\n");
    platform::UseTestBackend(Keys({"R", "WhiteOnBlu", kKeyEnter, "D", "Q"}));
    EXPECT_EQ(Outcome::kQuit, RunColorSetup());
    EXPECT_EQ(has_file, fs::exists(kColorFileName));
    if (has_file) {
      EXPECT_EQ("1\n2\n3\n", FileContents());
    }
    // The screen is cleared on the way out.
    for (int row = 1; row <= platform::kRows; ++row) EXPECT_EQ(std::string(80, ' '), RowUtf8(row));
  }
}

TEST_F(ColorSetupTest, MonochromeDisplayIsRefusedUntouched) {
  WriteFile(kBuiltInFile);
  platform::UseTestBackend(Keys({"D", "S"}), 'M');
  screen::testing::FillPattern();
  const auto before = screen::testing::Snapshot();
  EXPECT_EQ(Outcome::kRefused, RunColorSetup());
  EXPECT_TRUE(before == screen::testing::Snapshot());
}

// Runs "Save & quit" where a file size limit makes the new file's write fail
// part way; for a death test's child, which ends with 0 when the failure was
// said in its box and the program came to its normal end.
void SaveUnderAFileSizeLimit() {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = 1;
  limit.rlim_max = 1;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  platform::TestBackend& backend = platform::UseTestBackend(Keys({"D", "S", " "}));
  const Outcome outcome = RunColorSetup();
  ::_exit(outcome == Outcome::kSaveFailed && backend.keys_left() == 0 &&
                  backend.SoundCount(platform::SoundKind::kTone) == 1
              ? 0
              : 1);
}

TEST_F(ColorSetupTest, AFailedWriteIsSaidAndKeepsTheOldFile) {
  WriteFile("1\r\n2\r\n");
  EXPECT_EXIT(SaveUnderAFileSizeLimit(), testing::ExitedWithCode(0), "");
  EXPECT_EQ("1\r\n2\r\n", FileContents());
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

TEST_F(ColorSetupTest, AFolderNamedLikeTheFileGivesTheBuiltInColoursAndASaidFailure) {
  fs::create_directory(kColorFileName);
  struct Recording : platform::TestBackend {
    using TestBackend::TestBackend;
    platform::Key ReadKey(const platform::Screen& screen) override {
      screens.push_back(screen);
      return TestBackend::ReadKey(screen);
    }
    std::vector<platform::Screen> screens;
  };
  auto owned = std::make_unique<Recording>(Keys({"D", "S", " "}));
  Recording& backend = *owned;
  platform::InstallBackend(std::move(owned));
  EXPECT_EQ(Outcome::kSaveFailed, RunColorSetup());
  EXPECT_EQ(0u, backend.keys_left());
  ASSERT_FALSE(backend.screens.empty());
  std::string box;
  for (int row = 1; row <= platform::kRows; ++row) box += backend.screens.back().RowText(row);
  EXPECT_NE(std::string::npos, box.find("Cannot save COLORS.INF: "));
  EXPECT_NE(std::string::npos, box.find("The colours were not changed."));
  EXPECT_TRUE(fs::is_directory(kColorFileName));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  // The first screen is the one without any file: the built-in colours.
  const platform::Screen with_folder = backend.screens.front();
  fs::remove(kColorFileName);
  auto plain = std::make_unique<Recording>(Keys({"D", "Q"}));
  Recording& without = *plain;
  platform::InstallBackend(std::move(plain));
  EXPECT_EQ(Outcome::kQuit, RunColorSetup());
  ASSERT_FALSE(without.screens.empty());
  int differing = 0;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column) {
      differing += with_folder.At(column, row) == without.screens.front().At(column, row) ? 0 : 1;
    }
  }
  EXPECT_EQ(0, differing);
}

TEST_F(ColorSetupTest, AnInvalidLineIsARuntimeError) {
  WriteFile("7\r\nseven\r\n");
  EXPECT_EXIT(
      {
        platform::UseTestBackend(Keys({"D", "S"}));
        RunColorSetup();
        ::_exit(0);
      },
      testing::ExitedWithCode(106), "Runtime error 106");
  EXPECT_EQ("7\r\nseven\r\n", FileContents());
}

// The screen as the menu shows it, read once the keys run out.
void RunMenuUntilKeysRunOut(ColorSetup& setup) {
  EXPECT_THROW(setup.menu->Run(), platform::KeysExhausted);
}

TEST_F(ColorSetupTest, ANewSelectColourRebuildsTheMenuOnSelect) {
  platform::UseTestBackend(Keys({"M", "S", "YellowOnR", kKeyEnter}));
  ColorSetup setup = WorkingValues(std::nullopt);
  platform::ClearScreen(7);
  DrawSample(setup);
  setup.menu = BuildColorMenu(setup.menu_colors);
  bool save = false;
  ASSERT_TRUE(MenuPass(setup, save));
  EXPECT_FALSE(setup.menu->is_shown());
  EXPECT_EQ(78, setup.menu_colors[screen::kMenuSelect]);  // YellowOnRed

  RunMenuUntilKeysRunOut(setup);
  // The "Menu" list is pulled down again with "Select" (row 4 + 3) current,
  // drawn in the new colour; the help row tells about it.
  EXPECT_EQ("Color used for the selected item", RowUtf8(1, 1, 32));
  EXPECT_EQ(78, platform::TheScreen().At(38, 7).attr);
  EXPECT_EQ("Select", RowUtf8(7, 38, 6));
  EXPECT_EQ(7, platform::TheScreen().At(39, 6).attr);   // "Body" in the body colour
  EXPECT_EQ(15, platform::TheScreen().At(38, 6).attr);  // its pick letter
  EXPECT_EQ(78, platform::TheScreen().At(42, 3).attr);  // "Menu", current on the bar
  EXPECT_EQ(15, platform::TheScreen().At(18, 3).attr);  // "Regular"'s pick letter
}

TEST_F(ColorSetupTest, MenuTreeGeometry) {
  platform::UseTestBackend(Keys({"D"}));
  ColorSetup setup = WorkingValues(std::nullopt);
  platform::ClearScreen(7);
  setup.menu = BuildColorMenu(setup.menu_colors);
  RunMenuUntilKeysRunOut(setup);
  // Bar items at column 16 + their display position; the "Done" list's
  // top corners sit on the bar's bottom line.
  EXPECT_EQ("╔════════════════════════════════════╗", RowUtf8(2, 16, 38));
  EXPECT_EQ("║ Regular  Entered  Help  Menu  Done ║", RowUtf8(3, 16, 38));
  EXPECT_EQ("╚═════════════════════╦═════════════╦╝", RowUtf8(4, 16, 38));
  EXPECT_EQ("║ Quit        ║", RowUtf8(5, 38, 15));
  EXPECT_EQ("║ Save & quit ║", RowUtf8(6, 38, 15));
  EXPECT_EQ("╚═════════════╝", RowUtf8(7, 38, 15));
  EXPECT_EQ("Exit this routine without saving new colors" + std::string(37, ' '), RowUtf8(1));
}

TEST_F(ColorSetupTest, SampleScreenRowsAndColours) {
  platform::UseTestBackend();
  ColorSetup setup;
  setup.regular = 0x1F;
  setup.entered = 0x4E;
  setup.help = 0x2F;
  setup.lotus = 0x1E;  // yellow on blue: " EDIT " becomes blue on yellow
  platform::ClearScreen(7);
  DrawSample(setup);
  const platform::Screen& screen = platform::TheScreen();
  EXPECT_EQ("   NEXT  PREVIOUS  EDIT  HELP  EXIT " + std::string(42, ' '), RowUtf8(24, 1, 78));
  EXPECT_EQ(0x1E, screen.At(18, 24).attr);
  for (int column = 19; column <= 24; ++column) EXPECT_EQ(0xE1, screen.At(column, 24).attr);
  EXPECT_EQ(0x1E, screen.At(25, 24).attr);
  EXPECT_EQ(0x1E, screen.At(78, 24).attr);
  EXPECT_EQ(7, screen.At(79, 24).attr);  // 78 characters only
  EXPECT_EQ("This above line is the color of the \"lotus\" type menus.", RowUtf8(25, 12, 55));
  EXPECT_EQ("of the various text and menu displays in the KELB 3", RowUtf8(8, 8, 51));
  EXPECT_EQ(0x1F, screen.At(8, 8).attr);
  EXPECT_EQ("Regular Information Text", RowUtf8(18, 2, 24));
  EXPECT_EQ("Data Entry Text: Data Entered           ", RowUtf8(20, 2, 40));
  EXPECT_EQ(0x1F, screen.At(17, 20).attr);
  EXPECT_EQ(0x4E, screen.At(19, 20).attr);
  EXPECT_EQ(0x4E, screen.At(41, 20).attr);
  const char* box[] = {
      "╔══════════════════════════════╗", "║                              ║",
      "║  This is a sample of the     ║", "║  HELP windows.  Choose the   ║",
      "║  colors that you desire to   ║", "║  be displayed.               ║",
      "║                              ║", "║    Press Any Key to Return   ║",
      "╚══════════════════════════════╝"};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(box[i], RowUtf8(14 + i, 46, 32));
    EXPECT_EQ(0x2F, screen.At(46, 14 + i).attr);
    EXPECT_EQ(0x2F, screen.At(77, 14 + i).attr);
    EXPECT_EQ(7, screen.At(78, 14 + i).attr);
  }
}

TEST_F(ColorSetupTest, PickListOpensOnTheLastPickAndTakesTheHighlight) {
  platform::UseTestBackend(Keys({kKeyDown, kKeyEsc}));
  ColorSetup setup;
  setup.last_pick = 105;
  // Down moves one row of four: entry 109, WhiteOnRed.
  EXPECT_EQ(ColorAttr(109), PickColor(setup));
  EXPECT_EQ(109, setup.last_pick);
  EXPECT_EQ("WhiteOnRed", ColorName(109));
}

}  // namespace
}  // namespace colour_setup
