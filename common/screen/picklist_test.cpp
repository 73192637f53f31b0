/*
 * Tests the pick list, the wildcard matcher, name fitting and the file picker, using the test
 * console backend. Each test queues its keys before the call. PictureBackend copies the whole
 * screen each time a key is read, so a test can look at the last picture drawn before the list
 * erased itself. PickFileTest builds a scratch directory tree for each test and process, runs
 * PickFile over it and removes the tree afterwards.
 */
#include "common/screen/picklist.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/screen/test_keys.h"
#include "platform/console.h"

namespace screen {
namespace {

using platform::Key;
using platform::kKeyBackspace;
using platform::kKeyDown;
using platform::kKeyEnd;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyLeft;
using platform::kKeyPgDn;
using platform::kKeyPgUp;
using platform::kKeyRight;
using platform::kKeyUp;
using testing::FillPattern;
using testing::Keys;
using testing::RowUtf8;
using testing::Snapshot;

// The colours are given in PickColors order: window 31 and highlight 112, with directories drawn
// the same way.
const PickColors kColourListColors = {31, 31, 112, 112, 31, 112};

// Twelve sorted names fill exactly three rows of four columns.
std::vector<PickEntry> ColourNames() {
  std::vector<PickEntry> entries;
  for (const char* name : {"BlackOnBlue", "BlackOnGreen", "BlueOnBlack", "BrownOnBlack",
                           "CyanOnBlack", "DkGrayOnBlack", "LtBlueOnBlack", "LtGrayOnBlack",
                           "LtGrayOnBlue", "LtMagentaOnMagenta", "WhiteOnBlack", "YellowOnBlue"}) {
    entries.push_back({name, false});
  }
  return entries;
}

TEST(PickList, LaysEntriesOutInColumnsAndRestoresTheScreen) {
  platform::UseTestBackend(Keys({kKeyRight, kKeyEnter}));
  FillPattern();
  const auto before = Snapshot();
  const PickResult result =
      PickList(ColourNames(), 7, 2, 73, 15, 4, kColourListColors, " Colors Available For Installation ");
  // Right moves the highlight from entry 0 to entry 1.
  EXPECT_EQ(1, result.index);
  EXPECT_EQ(kKeyEnter, result.key);
  EXPECT_TRUE(before == Snapshot());
}

// Runs a list and leaves its last picture readable: the final key is taken
// by a backend that copies the screen first.
class PictureBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  // The copy is taken before the key is passed on, and each read overwrites it. After the list
  // returns, picture holds the screen as it stood when the final key was read.
  Key ReadKey(const platform::Screen& screen) override {
    picture.clear();
    for (int row = 1; row <= platform::kRows; ++row) {
      for (int column = 1; column <= platform::kColumns; ++column) picture.push_back(screen.At(column, row));
    }
    return TestBackend::ReadKey(screen);
  }
  // The cells hold code page 437 bytes. Converting them to UTF-8 lets frame characters compare
  // with UTF-8 literals.
  std::string Row(int row, int first, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(At(first + i, row).ch));
    return platform::Cp437ToUtf8(text);
  }
  // Rows and columns are 1-based and stored row-major.
  const platform::Cell& At(int column, int row) const {
    return picture[static_cast<std::size_t>((row - 1) * platform::kColumns + column - 1)];
  }
  std::vector<platform::Cell> picture;
};

// InstallBackend takes ownership. The returned reference stays valid only until another backend
// replaces this one, which is why PickFileTest fetches it again on each Pick.
PictureBackend& UsePictures(std::vector<Key> keys) {
  auto backend = std::make_unique<PictureBackend>(std::move(keys));
  PictureBackend& ref = *backend;
  platform::InstallBackend(std::move(backend));
  platform::ClearScreen(7);
  return ref;
}

TEST(PickList, DrawsHeaderColumnsAndHighlight) {
  PictureBackend& backend = UsePictures(Keys({kKeyDown, kKeyEnter}));
  const PickResult result =
      PickList(ColourNames(), 7, 2, 73, 15, 4, kColourListColors, " Colors Available For Installation ");
  // Down from entry 0 with four columns goes to entry 4, CyanOnBlack, on row 4.
  EXPECT_EQ(4, result.index);
  EXPECT_EQ("╔═══════════════ Colors Available For Installation ═══════════════╗",
            backend.Row(2, 7, 67));
  EXPECT_EQ("║ BlackOnBlue     BlackOnGreen    BlueOnBlack     BrownOnBlack    ║",
            backend.Row(3, 7, 67));
  EXPECT_EQ("║ CyanOnBlack     DkGrayOnBlack   LtBlueOnBlack   LtGrayOnBlack   ║",
            backend.Row(4, 7, 67));
  EXPECT_EQ("║ LtGrayOnBlue    LtMagentaOnMage WhiteOnBlack    YellowOnBlue    ║",
            backend.Row(5, 7, 67));
  // The highlighted cell starts at left + 1 = 8 and is 16 wide, so it spans columns 8 to 23.
  // Column 24 begins the next cell in the window colour.
  EXPECT_EQ(112, backend.At(8, 4).attr);  // the highlight on entry 5
  EXPECT_EQ(112, backend.At(23, 4).attr);
  EXPECT_EQ(31, backend.At(24, 4).attr);
  EXPECT_EQ(31, backend.At(8, 3).attr);
}

TEST(PickList, KeysMoveTheHighlight) {
  struct Case {
    const char* what;
    int start;
    std::vector<Key> keys;
    int expected;
  };
  // Worked traces: End goes to 11, then PgUp clamps 11 - 48 to 0. "ltb" finds LtBlueOnBlack,
  // Backspace leaves "lt", and "g" gives "ltg", which finds LtGrayOnBlack (7). "LtGrayOnBlu" skips
  // LtGrayOnBlack for LtGrayOnBlue (8). "q" matches nothing, rings the bell and stays on 3.
  const Case cases[] = {
      {"Right and Left", 0, Keys({kKeyRight, kKeyRight, kKeyLeft, kKeyEnter}), 1},
      {"Down by a row", 1, Keys({kKeyDown, kKeyDown, kKeyEnter}), 9},
      {"Down stops at the last row", 9, Keys({kKeyDown, kKeyEnter}), 9},
      {"Up stops at the first row", 2, Keys({kKeyUp, kKeyEnter}), 2},
      {"End and PgUp", 0, Keys({kKeyEnd, kKeyPgUp, kKeyEnter}), 0},
      {"PgDn to the last", 0, Keys({kKeyPgDn, kKeyEnter}), 11},
      {"type-ahead, any case", 0, Keys({"ltg", kKeyEnter}), 7},
      {"type-ahead narrows", 0, Keys({"LtGrayOnBl", kKeyEnter}), 7},
      {"type-ahead narrows further", 0, Keys({"LtGrayOnBlu", kKeyEnter}), 8},
      {"Backspace takes a character back", 0, Keys({"ltb", kKeyBackspace, "g", kKeyEnter}), 7},
      {"a fresh letter starts again", 0, Keys({"bluw", kKeyEnter}), 10},
      {"no match stays", 3, Keys({"q", kKeyEnter}), 3},
      {"Esc reports the highlight", 0, Keys({kKeyRight, kKeyEsc}), 1},
      {"start clamped", 99, Keys({kKeyEnter}), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TestBackend& backend = platform::UseTestBackend(c.keys);
    const PickResult result = PickList(ColourNames(), 7, 2, 73, 15, 4, kColourListColors, "", c.start);
    EXPECT_EQ(c.expected, result.index);
    // The reported key is always the last one queued, whether Enter or Esc.
    EXPECT_EQ(c.keys.back(), result.key);
    EXPECT_EQ(0u, backend.keys_left());
  }
}

TEST(PickList, ScrollsToKeepTheHighlightInView) {
  std::vector<PickEntry> entries;
  // With 40 entries the list must scroll.
  for (int i = 0; i < 40; ++i) entries.push_back({"Item" + std::to_string(100 + i), false});
  PictureBackend& backend = UsePictures(Keys({kKeyPgDn, kKeyEnter}));
  // Two columns, three rows shown: PgDn moves six entries on.
  const PickResult result = PickList(entries, 1, 1, 30, 5, 2, {}, "");
  // Window 1..30 by 1..5 gives cells (30 - 1 - 1) / 2 = 14 wide and 3 rows, a page of 6 entries.
  // PgDn goes 0 to 6 on list row 3, so first_row becomes 3 - 3 + 1 = 1 and the top line shows
  // entries 2 and 3.
  EXPECT_EQ(6, result.index);
  EXPECT_EQ("║ Item102       Item103      ║", backend.Row(2, 1, 30));
  EXPECT_EQ("║ Item106       Item107      ║", backend.Row(4, 1, 30));
}

TEST(PickList, EmptyListLeavesOnEsc) {
  platform::UseTestBackend(Keys({kKeyDown, "a", kKeyEsc}));
  // Down and "a" do nothing with no entries; Esc leaves with index -1.
  const PickResult result = PickList({}, 10, 10, 40, 20, 3, {}, "");
  EXPECT_EQ(-1, result.index);
}

TEST(MatchesMask, WildcardsWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  const Case cases[] = {
      {"ACME.EMR", "*.EMR", true},   {"acme.emr", "*.EMR", true},   {"ACME.EMRX", "*.EMR", false},
      {"ACME.STX", "*.EMR", false},  {"A.EMR", "?.EMR", true},      {"AB.EMR", "?.EMR", false},
      {"SHOP", "*", true},           {"X.Y.EMR", "*.emr", true},    {"EMR", "*.EMR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mask);
    EXPECT_EQ(c.matches, MatchesMask(c.name, c.mask));
  }
}

class PickFileTest : public ::testing::Test {
 protected:
  // Any tree left over from a run that failed is removed first. The four files include two *.EMR
  // names in different cases, a file the mask rejects, and one *.EMR inside DATA.
  void SetUp() override {
    // CTest runs the tests of this binary in parallel processes: each gets its own folder.
    root_ = std::filesystem::path(::testing::TempDir()) /
            ("pickfile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "DATA");
    for (const char* name : {"ACME.EMR", "shop.emr", "notes.txt", "DATA/BIG.EMR"}) {
      std::ofstream(root_ / name) << "x";
    }
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // Five columns from column 10, rows 10 to 20, listing root_.
  std::string Pick(std::vector<Key> keys) {
    backend_ = &UsePictures(std::move(keys));
    return PickFile("*.EMR", true, 10, 10, 20, 5, {}, root_.string());
  }
  std::filesystem::path root_;
  PictureBackend* backend_ = nullptr;
};

TEST_F(PickFileTest, ListsMatchingFilesAndDirectories) {
  EXPECT_EQ("", Pick(Keys({kKeyEsc})));
  const std::string row = backend_->Row(11, 10, 67);
  // The order is "..", then DATA, then the files sorted without regard to case (ACME before shop),
  // each in a 13-wide cell. notes.txt fails the mask.
  EXPECT_EQ("║ ..           DATA\\        ACME.EMR     shop.emr                 ║", row);
  EXPECT_EQ(std::string::npos, row.find("notes"));
  EXPECT_NE(std::string::npos, backend_->Row(10, 10, 67).find("*.EMR"));
}

TEST_F(PickFileTest, ReturnsTheFullNameAndMovesThroughDirectories) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::filesystem::path expected;
  };
  // The entries are .., DATA, ACME.EMR and shop.emr, so the highlight starts on entry 2. "d" finds
  // DATA by type-ahead, and inside it BIG.EMR is the first file. Home selects ".." to go back up,
  // and End then reaches shop.emr.
  const Case cases[] = {
      {"the first file is highlighted", Keys({kKeyEnter}), "ACME.EMR"},
      {"a file", Keys({kKeyRight, kKeyEnter}), "shop.emr"},
      {"type-ahead", Keys({"s", kKeyEnter}), "shop.emr"},
      {"into a directory", Keys({"d", kKeyEnter, kKeyEnter}), "DATA/BIG.EMR"},
      {"in and out again", Keys({"d", kKeyEnter, platform::kKeyHome, kKeyEnter, kKeyEnd, kKeyEnter}),
       "shop.emr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ((root_ / c.expected).string(), Pick(c.keys));
  }
}

TEST_F(PickFileTest, LongNamesAreCutWithAMarkAndDirectoriesKeepTheirs) {
  std::filesystem::create_directories(root_ / "PAYROLL2019-ARCHIVE");
  std::ofstream(root_ / "LONGCOMPANYNAME.EMR") << "x";
  EXPECT_EQ("", Pick(Keys({kKeyEsc})));
  // Five columns from column 10 leave 12 characters a name.
  const std::string row = backend_->Row(11, 10, 67);
  // Cut names: "PAYROLL2019-ARCHIVE" keeps 12 - 1 - 1 = 10 characters plus "~\", and
  // "LONGCOMPANYNAME.EMR" keeps 11 plus "~".
  EXPECT_NE(std::string::npos, row.find(" DATA\\ ")) << row;
  EXPECT_NE(std::string::npos, row.find(" PAYROLL201~\\ ")) << row;
  EXPECT_NE(std::string::npos, row.find(" LONGCOMPANY~")) << row;
}

TEST(FitName, WholeOrCutWithAMark) {
  struct Case { const char* name; bool is_directory; const char* shown; };
  const Case cases[] = {
      {"ACME.EMR", false, "ACME.EMR"},           {"DATA", true, "DATA\\"},
      {"ABCDEFGHIJKLM", false, "ABCDEFGHIJKLM"}, {"ABCDEFGHIJKLMN", false, "ABCDEFGHIJKL~"},
      {"ABCDEFGHIJKL", true, "ABCDEFGHIJKL\\"}, {"ABCDEFGHIJKLM", true, "ABCDEFGHIJK~\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At width 13, the 14-character name keeps 12 characters plus "~", while the 13-character name
    // fits whole.
    EXPECT_EQ(c.shown, FitName(c.name, c.is_directory, 13));
  }
}

// Under the current directory the name is relative, so it fits the
// dialog's field; letters outside code page 437 become "?".
TEST_F(PickFileTest, ReturnsNamesRelativeToTheCurrentDirectoryInCodePage437) {
  std::filesystem::create_directories(root_ / "Caf\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA");
  std::ofstream(root_ / "Caf\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA" / "ACME.EMR") << "x";
  const std::filesystem::path old_directory = std::filesystem::current_path();
  // The process's current directory moves to root_ so PickedName can return relative names, and it
  // is put back at the end for the tests that follow.
  std::filesystem::current_path(root_);
  backend_ = &UsePictures(Keys({"d", kKeyEnter, kKeyEnter}));
  // With no directory argument PickFile lists the current directory, here root_.
  EXPECT_EQ("DATA/BIG.EMR", PickedName(PickFile("*.EMR", true, 10, 10, 20, 5, {})));
  backend_ = &UsePictures(Keys({"c", kKeyEnter, kKeyEnter}));
  EXPECT_EQ("Caf\x82 ?\xA2" "d?/ACME.EMR", PickedName(PickFile("*.EMR", true, 10, 10, 20, 5, {})));
  // A path outside the current directory comes back as given.
  EXPECT_EQ("/elsewhere/ACME.EMR", PickedName("/elsewhere/ACME.EMR"));
  std::filesystem::current_path(old_directory);
}

}  // namespace
}  // namespace screen
