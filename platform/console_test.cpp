#include "platform/console.h"
#include "platform/terminal_type.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string Spaces(int count) { return std::string(count, ' '); }

TEST(Screen, WriteClipsAtEveryEdge) {
  struct Case {
    int column;
    int row;
    std::string text;
    int check_row;
    std::string expected_row;
  };
  const Case cases[] = {
      {1, 1, "Hello", 1, "Hello" + Spaces(75)},
      {78, 2, "ABCDE", 2, Spaces(77) + "ABC"},
      {-1, 3, "XYZab", 3, "Zab" + Spaces(77)},
      {80, 25, "QR", 25, Spaces(79) + "Q"},
      {1, 0, "lost", 1, Spaces(80)},
      {1, 26, "lost", 25, Spaces(80)},
      {81, 4, "lost", 4, Spaces(80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.column) + "," + std::to_string(c.row));
    Screen screen;
    screen.Write(c.column, c.row, c.text, 0x1E);
    EXPECT_EQ(c.expected_row, screen.RowText(c.check_row));
  }
}

TEST(Screen, WriteSetsAttributeOnlyOnWrittenCells) {
  Screen screen;
  screen.Write(79, 5, "\xC9\xCD\xBB", 0x4F);
  EXPECT_EQ((Cell{0xC9, 0x4F}), screen.At(79, 5));
  EXPECT_EQ((Cell{0xCD, 0x4F}), screen.At(80, 5));
  EXPECT_EQ((Cell{' ', 7}), screen.At(78, 5));
  EXPECT_EQ((Cell{' ', 7}), screen.At(1, 6));  // no wrap to the next row
}

TEST(Screen, FillClipsTheRectangle) {
  Screen screen;
  screen.Fill(-5, 24, 100, 40, 0x70);
  for (int column : {1, 40, 80}) {
    EXPECT_EQ((Cell{' ', 0x70}), screen.At(column, 24));
    EXPECT_EQ((Cell{' ', 0x70}), screen.At(column, 25));
    EXPECT_EQ((Cell{' ', 7}), screen.At(column, 23));
  }
}

TEST(Screen, OffScreenCellsNeverReachTheBuffer) {
  Screen screen;
  const Screen before = screen;
  for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-100, -100}}) {
    screen.At(column, row) = Cell{'X', 0x4F};
  }
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(before.RowText(row), screen.RowText(row));
  EXPECT_EQ("", screen.RowText(0));
}

TEST(Console, ClearScreenAndCursorCalls) {
  UseTestBackend();
  TheScreen().Write(1, 1, "text", 7);
  SetCursor(99, -3);
  EXPECT_EQ(80, TheScreen().cursor_column);
  EXPECT_EQ(1, TheScreen().cursor_row);
  SetCursor(10, 12);
  ClearScreen(0x17);
  EXPECT_EQ((Cell{' ', 0x17}), TheScreen().At(1, 1));
  EXPECT_EQ((Cell{' ', 0x17}), TheScreen().At(80, 25));
  EXPECT_EQ(1, TheScreen().cursor_column);
  EXPECT_EQ(1, TheScreen().cursor_row);
}

TEST(Console, CursorShapeBecomesVisibility) {
  struct Case {
    int start;
    int end;
    bool visible;
  };
  const Case cases[] = {{32, 0, false}, {6, 7, true}, {11, 12, true}, {0, 0, true}, {0x20 | 6, 7, false}};
  UseTestBackend();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.end));
    SetCursorShape(c.start, c.end);
    EXPECT_EQ(c.visible, TheScreen().cursor_visible);
  }
}

TEST(Console, UseTestBackendStartsFromABlankScreen) {
  UseTestBackend();
  TheScreen().Write(1, 1, "old", 0x4F);
  UseTestBackend();
  EXPECT_EQ(Spaces(80), TheScreen().RowText(1));
  EXPECT_EQ(7, TheScreen().At(1, 1).attr);
}

TEST(KeyOf, ControlCharactersCarryThePcScanCodes) {
  struct Case {
    char ch;
    Key expected;
  };
  const Case cases[] = {{'\r', kKeyEnter}, {27, kKeyEsc},       {8, kKeyBackspace},
                        {9, kKeyTab},      {'a', Key{0, 'a'}}, {'7', Key{0, '7'}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    EXPECT_EQ(c.expected, KeyOf(c.ch));
  }
}

TEST(TestBackend, PlaysKeysInOrderThenThrows) {
  TestBackend& backend = UseTestBackend({FunctionKey(10), kKeyCtrlEnd});
  backend.AddText("a\r");
  backend.AddKeys({kKeyEsc});
  EXPECT_EQ(5u, backend.keys_left());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ((Key{68, 0}), ReadKey());
  EXPECT_EQ((Key{117, 0}), ReadKey());
  EXPECT_EQ((Key{0, 'a'}), ReadKey());
  EXPECT_EQ(kKeyEnter, ReadKey());
  WaitForAnyKey();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_THROW(ReadKey(), KeysExhausted);
}

TEST(TestBackend, RecordsSoundsAndDelaysWithoutSleeping) {
  TestBackend& backend = UseTestBackend({}, 'M');
  ErrorTone();
  Tone(220, 200);
  Bell();
  Delay(2000);
  Delay(-5);
  Delay(500);
  const std::vector<Sound> expected = {
      {SoundKind::kTone, 440, 250}, {SoundKind::kTone, 220, 200}, {SoundKind::kBell, 0, 0}};
  EXPECT_EQ(expected, backend.sounds());
  EXPECT_EQ(2, backend.SoundCount(SoundKind::kTone));
  EXPECT_EQ(1, backend.SoundCount(SoundKind::kBell));
  EXPECT_EQ(2500, backend.total_delay_ms());
  EXPECT_EQ('M', DisplayKind());
}

TEST(TheBackend, DefaultsToATestBackendWithoutKeys) {
  InstallBackend(nullptr);
  EXPECT_EQ('C', DisplayKind());
  EXPECT_FALSE(KeyWaiting());
  EXPECT_THROW(ReadKey(), KeysExhausted);
}

TEST(Cp437, BoxShadeAndAccentedCharacters) {
  struct Case {
    std::uint8_t ch;
    std::string utf8;
  };
  const Case cases[] = {
      {201, "╔"}, {205, "═"}, {187, "╗"}, {186, "║"}, {200, "╚"}, {188, "╝"}, {203, "╦"},
      {218, "┌"}, {196, "─"}, {179, "│"}, {217, "┘"}, {176, "░"}, {177, "▒"}, {178, "▓"},
      {219, "█"}, {130, "é"}, {154, "Ü"}, {225, "ß"}, {156, "£"}, {'A', "A"}, {0, " "},
      {32, " "},  {1, "☺"},  {127, "⌂"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    const std::string byte(1, static_cast<char>(c.ch));
    EXPECT_EQ(c.utf8, Cp437ToUtf8(byte));
    EXPECT_EQ(c.ch == 0 ? std::string(" ") : byte, Utf8ToCp437(c.utf8));
  }
}

TEST(Cp437, EveryCodeRoundTripsExceptZeroWhichIsABlank) {
  std::string all;
  for (int ch = 0; ch < 256; ++ch) all.push_back(static_cast<char>(ch));
  std::string expected = all;
  expected[0] = ' ';
  EXPECT_EQ(expected, Utf8ToCp437(Cp437ToUtf8(all)));
}

TEST(Cp437, UnknownOrBrokenInputBecomesQuestionMarks) {
  EXPECT_EQ("a?b", Utf8ToCp437("a€b"));
  EXPECT_EQ("?x", Utf8ToCp437("\xE2\x95x"));   // sequence cut short
  EXPECT_EQ("?", Utf8ToCp437("\xFF\x80"));      // not UTF-8 at all
  EXPECT_EQ("a?", Utf8ToCp437("a\xF0\x9F\x98"));  // cut at the end
}

// Five missing files sound five chirps of four 30 ms tones each, a little
// screen work between them: the terminal's bell rings five times, not once.
TEST(BellPacer, OneRingPerSoundAtLeastAGapLong) {
  struct Case {
    const char* what;
    std::vector<int> tone_lengths_ms;  // played one after the other
    int pause_after_each_group_ms;
    int tones_per_group;
    int rings;
  };
  const Case cases[] = {
      {"five chirps", std::vector<int>(20, 30), 1, 4, 5},
      {"one chirp", std::vector<int>(4, 30), 0, 4, 1},
      {"two error tones", {250, 250}, 0, 1, 2},
      {"bells a moment apart", {0, 0, 0}, 10, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BellPacer pacer;
    long long now = 1000000;
    int rings = 0;
    for (std::size_t i = 0; i < c.tone_lengths_ms.size(); ++i) {
      rings += pacer.RingsAt(now);
      now += c.tone_lengths_ms[i];
      if ((i + 1) % static_cast<std::size_t>(c.tones_per_group) == 0) now += c.pause_after_each_group_ms;
    }
    EXPECT_EQ(c.rings, rings);
  }
}

}  // namespace
}  // namespace platform
