#include "common/screen/window.h"

#include <gtest/gtest.h>

#include "common/screen/test_keys.h"
#include "common/screen/text.h"
#include "platform/console.h"

namespace screen {
namespace {

using testing::FillPattern;
using testing::RowUtf8;
using testing::Snapshot;

TEST(WindowStack, ErasingRestoresCellsAndCursorExactly) {
  platform::UseTestBackend();
  FillPattern();
  platform::SetCursor(33, 12);
  platform::ShowCursor(true);
  const auto before_any = Snapshot();

  ASSERT_TRUE(OpenWindow(10, 5, 50, 15, true, true, true, 0x1F, 0x1E, 0x70, " Help "));
  platform::SetCursor(12, 6);
  platform::ShowCursor(false);
  const auto with_first = Snapshot();
  // A second window overlapping the first and the screen edge.
  ASSERT_TRUE(OpenWindow(40, 10, 80, 25, false, true, true, 0x4F, 0, 0, ""));
  WriteAt(41, 11, "inside", 0x4F);
  platform::SetCursor(80, 25);
  EXPECT_EQ(2, WindowCount());

  EraseTopWindow();
  EXPECT_TRUE(with_first == Snapshot());
  EXPECT_EQ(12, platform::TheScreen().cursor_column);
  EXPECT_FALSE(platform::TheScreen().cursor_visible);
  EraseTopWindow();
  EXPECT_TRUE(before_any == Snapshot());
  EXPECT_EQ(33, platform::TheScreen().cursor_column);
  EXPECT_EQ(12, platform::TheScreen().cursor_row);
  EXPECT_TRUE(platform::TheScreen().cursor_visible);
  EXPECT_EQ(0, WindowCount());
  EraseTopWindow();  // nothing open: nothing happens
  EXPECT_TRUE(before_any == Snapshot());
}

TEST(WindowStack, FramedWindowAndHeader) {
  platform::UseTestBackend();
  ASSERT_TRUE(OpenWindow(10, 5, 25, 8, true, true, true, 0x1F, 0x1E, 0x70, " Files "));
  EXPECT_EQ("╔═══ Files ════╗", RowUtf8(5, 10, 16));
  EXPECT_EQ("║              ║", RowUtf8(6, 10, 16));
  EXPECT_EQ("╚══════════════╝", RowUtf8(8, 10, 16));
  EXPECT_EQ(0x1E, platform::TheScreen().At(10, 5).attr);
  EXPECT_EQ(0x70, platform::TheScreen().At(16, 5).attr);
  EXPECT_EQ(0x1F, platform::TheScreen().At(11, 6).attr);
  EraseTopWindow();
}

TEST(WindowStack, UnsavedAndUnclearedWindowsLeaveTheScreenAlone) {
  platform::UseTestBackend();
  FillPattern();
  const auto before = Snapshot();
  ASSERT_TRUE(OpenWindow(13, 1, 47, 18, false, false, false, 7, 7, 7, ""));
  EXPECT_TRUE(before == Snapshot());
  WriteAt(13, 1, "x", 7);
  EraseTopWindow();  // not saved: what was written stays
  EXPECT_EQ('x', platform::TheScreen().At(13, 1).ch);
}

TEST(WindowStack, RectanglesOffTheScreenAreRefused) {
  struct Case {
    int left, top, right, bottom;
    bool framed;
  };
  const Case cases[] = {
      {0, 1, 10, 5, false}, {1, 0, 10, 5, false},  {1, 1, 81, 5, false},
      {1, 1, 10, 26, false}, {10, 1, 9, 5, false}, {5, 5, 5, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
    platform::UseTestBackend();
    FillPattern();
    const auto before = Snapshot();
    EXPECT_FALSE(OpenWindow(c.left, c.top, c.right, c.bottom, c.framed, true, true, 7, 7, 7, "H"));
    EXPECT_EQ(0, WindowCount());
    EXPECT_TRUE(before == Snapshot());
  }
}

TEST(Text, BoxAndClearToEndOfLine) {
  platform::UseTestBackend();
  SetTextAttr(0x17);
  Box(3, 1, 8, 3);
  EXPECT_EQ("┌────┐", RowUtf8(1, 3, 6));
  EXPECT_EQ("│    │", RowUtf8(2, 3, 6));
  EXPECT_EQ("└────┘", RowUtf8(3, 3, 6));
  EXPECT_EQ(0x17, platform::TheScreen().At(3, 1).attr);

  WriteAt(1, 25, "Press F1 for Directory Help", 7);
  ClearToEndOfLine(6, 25);
  EXPECT_EQ("Press", RowUtf8(25, 1, 80).substr(0, 5));
  EXPECT_EQ(std::string(75, ' '), RowUtf8(25, 6, 75));
  EXPECT_EQ(0x17, platform::TheScreen().At(80, 25).attr);
  SetTextAttr(7);
}

TEST(Text, KeysWithOnlyACharacterGetTheirScanCode) {
  platform::UseTestBackend({{0, 13}, {0, 27}, {0, 8}, {0, 9}, {0, 'a'}});
  EXPECT_EQ(platform::kScanEnter, ReadKey().scan);
  EXPECT_EQ(platform::kScanEsc, ReadKey().scan);
  EXPECT_EQ(platform::kScanBackspace, ReadKey().scan);
  EXPECT_EQ(platform::kScanTab, ReadKey().scan);
  EXPECT_EQ((platform::Key{0, 'a'}), ReadKey());
}

}  // namespace
}  // namespace screen
