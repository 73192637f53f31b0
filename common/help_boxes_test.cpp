#include "common/help_boxes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/colors.h"
#include "platform/console.h"

namespace common {
namespace {

constexpr std::uint8_t kHelpAttr = 0x1E;  // yellow on blue

using Cells = std::vector<platform::Cell>;

Cells Snapshot(const platform::Screen& screen) {
  Cells cells;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column)
      cells.push_back(screen.At(column, row));
  }
  return cells;
}

// Keeps a copy of the screen each time a key is read, so a test can look at
// a box while it waits.
class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    shown.push_back(Snapshot(screen));
    cursor_visible.push_back(screen.cursor_visible);
    rows.emplace_back();
    for (int row = 1; row <= platform::kRows; ++row) rows.back().push_back(screen.RowText(row));
    return TestBackend::ReadKey(screen);
  }
  std::vector<Cells> shown;
  std::vector<bool> cursor_visible;
  std::vector<std::vector<std::string>> rows;  // rows[k][r - 1]: row r at key k
};

class HelpBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_colors_ = common::Colors();
    common::Colors().HelpFg = 14;
    common::Colors().HelpBg = 1;
  }
  void TearDown() override { common::Colors() = saved_colors_; }

  RecordingBackend& Install(std::vector<platform::Key> keys) {
    auto backend = std::make_unique<RecordingBackend>(std::move(keys));
    RecordingBackend& ref = *backend;
    platform::InstallBackend(std::move(backend));
    // Something under every box, so restoring can be checked cell by cell.
    platform::Screen& screen = platform::TheScreen();
    for (int row = 1; row <= platform::kRows; ++row) {
      for (int column = 1; column <= platform::kColumns; ++column) {
        screen.At(column, row) = {static_cast<std::uint8_t>('a' + (row + column) % 26),
                                  static_cast<std::uint8_t>(row % 16)};
      }
    }
    platform::SetCursor(7, 9);
    platform::ShowCursor(true);
    return ref;
  }

  common::ColorScheme saved_colors_;
};

std::string Repeat(char ch, int count) { return std::string(static_cast<std::size_t>(count), ch); }

std::string Framed(std::string text, int inner) {
  text.resize(static_cast<std::size_t>(inner), ' ');
  return "\xBA" + text + "\xBA";
}

TEST_F(HelpBoxTest, EveryBoxFitsItsWindowAndEndsWithThePressAnyKeyLine) {
  for (int number = 1; number <= 28; ++number) {
    SCOPED_TRACE(number);
    const std::vector<HelpBoxPage> pages = HelpBoxPages(number);
    ASSERT_EQ(number == 7 || number == 13 ? 2u : 1u, pages.size());
    for (const HelpBoxPage& page : pages) {
      EXPECT_GE(page.left, 1);
      EXPECT_GE(page.top, 1);
      EXPECT_LE(page.right, platform::kColumns);
      EXPECT_LE(page.bottom, platform::kRows);
      EXPECT_EQ(static_cast<std::size_t>(page.bottom - page.top - 1), page.rows.size());
      for (const std::string& row : page.rows) {
        EXPECT_LE(row.size(), static_cast<std::size_t>(page.border_width - 2)) << row;
      }
      EXPECT_EQ("", page.rows.front());
      EXPECT_NE(std::string::npos, page.rows.back().find("Press Any Key to ")) << page.rows.back();
    }
  }
}

TEST_F(HelpBoxTest, EveryBoxRestoresTheScreenAfterItsKeys) {
  for (int number = 1; number <= 28; ++number) {
    SCOPED_TRACE(number);
    const int page_count = static_cast<int>(HelpBoxPages(number).size());
    RecordingBackend& backend =
        Install(std::vector<platform::Key>(page_count, platform::KeyOf('q')));
    const Cells before = Snapshot(platform::TheScreen());
    ShowHelpBox(number);
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_TRUE(before == Snapshot(platform::TheScreen()));
    EXPECT_EQ(7, platform::TheScreen().cursor_column);
    EXPECT_EQ(9, platform::TheScreen().cursor_row);
    EXPECT_TRUE(platform::TheScreen().cursor_visible);
  }
}

TEST_F(HelpBoxTest, Box2RowsAre79CharactersInAn80ColumnWindow) {
  RecordingBackend& backend = Install({platform::kKeyEnter});
  ShowHelpBox(2);
  ASSERT_EQ(1u, backend.rows.size());
  const std::vector<std::string>& rows = backend.rows[0];
  EXPECT_EQ("\xC9" + Repeat('\xCD', 77) + "\xBB ", rows[3 - 1]);
  EXPECT_EQ(Framed("", 77) + " ", rows[4 - 1]);
  EXPECT_EQ(
      Framed("  Left/Right Arrow Keys - Move the cursor left and right in an edit field", 77) + " ",
      rows[5 - 1]);
  EXPECT_EQ(
      Framed("  Home/End Keys         - Move the cursor left side and right side in field", 77) +
          " ",
      rows[6 - 1]);
  EXPECT_EQ(Framed("  F3 Key                - Built in calculator in data entry prompts", 77) + " ",
            rows[19 - 1]);
  EXPECT_EQ(Framed("                        Press Any Key to Return", 77) + " ", rows[21 - 1]);
  EXPECT_EQ("\xC8" + Repeat('\xCD', 77) + "\xBC ", rows[22 - 1]);
  // The whole window, its blank last column included, is in the help colours;
  // the rows above and below are untouched.
  const Cells& cells = backend.shown[0];
  for (int row = 3; row <= 22; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(kHelpAttr, cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)].attr)
          << column << "," << row;
    }
  }
  EXPECT_EQ(2, cells[(2 - 1) * 80].attr);
  EXPECT_EQ(23 % 16, cells[(23 - 1) * 80].attr);
  EXPECT_FALSE(backend.cursor_visible[0]);
}

TEST_F(HelpBoxTest, Box7ShowsItsSecondPageOnlyAfterTheFirstIsDismissed) {
  RecordingBackend& backend = Install({platform::KeyOf('a'), platform::KeyOf('b')});
  const std::vector<std::string> before_rows = [] {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(platform::TheScreen().RowText(row));
    return rows;
  }();
  ShowHelpBox(7);
  ASSERT_EQ(2u, backend.rows.size());

  const std::vector<std::string>& first = backend.rows[0];
  EXPECT_EQ(before_rows[3 - 1].substr(3), first[3 - 1].substr(3));
  EXPECT_EQ("\xC9" + Repeat('\xCD', 71) + "\xBB", first[4 - 1].substr(3, 73));
  EXPECT_EQ(Framed("   FIND - The find function will allow you to find or look up a", 71),
            first[6 - 1].substr(3, 73));
  EXPECT_EQ(Framed("                      Press Any Key to Continue", 71),
            first[18 - 1].substr(3, 73));
  EXPECT_EQ("\xC8" + Repeat('\xCD', 71) + "\xBC", first[19 - 1].substr(3, 73));

  // The second page is shorter: rows 17 to 19 show the screen again.
  const std::vector<std::string>& second = backend.rows[1];
  EXPECT_EQ(Framed("    QUIT     - This will allow you to return to the main payroll", 71),
            second[6 - 1].substr(3, 73));
  EXPECT_EQ(Framed("                      Press Any Key to Return", 71),
            second[15 - 1].substr(3, 73));
  EXPECT_EQ("\xC8" + Repeat('\xCD', 71) + "\xBC", second[16 - 1].substr(3, 73));
  for (int row = 17; row <= 19; ++row) EXPECT_EQ(before_rows[row - 1], second[row - 1]) << row;
  EXPECT_FALSE(backend.cursor_visible[0]);
  EXPECT_FALSE(backend.cursor_visible[1]);
}

TEST_F(HelpBoxTest, NumbersOutsideTheSetShowNothingAndReadNoKey) {
  for (int number : {0, -1, 29, 100}) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(HelpBoxPages(number).empty());
    RecordingBackend& backend = Install({});
    const Cells before = Snapshot(platform::TheScreen());
    EXPECT_EQ(0, ShowHelpBox(number));  // a key read would throw KeysExhausted
    EXPECT_TRUE(before == Snapshot(platform::TheScreen()));
    EXPECT_TRUE(backend.shown.empty());
  }
}

TEST_F(HelpBoxTest, HandsBackTheCharacterOfTheDismissingKey) {
  struct Case {
    platform::Key key;
    char expected;
  };
  const Case cases[] = {
      {platform::kKeyEsc, 27}, {platform::KeyOf('x'), 'x'}, {platform::FunctionKey(1), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.expected});
    Install({c.key});
    EXPECT_EQ(c.expected, ShowHelpBox(27));
  }
}

TEST_F(HelpBoxTest, Box21CarriesTheEnterKeyArrow) {
  const HelpBoxPage page = HelpBoxPages(21)[0];
  EXPECT_EQ("  you can press the <\xC4\xD9 Enter key", page.rows[6]);
  EXPECT_EQ(Framed("  you can press the <\xC4\xD9 Enter key", 36), HelpBoxLine(page, 7));
}

}  // namespace
}  // namespace common
