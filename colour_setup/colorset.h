// COLORSET, the colour setup program: a pull-down menu of the ten colour
// roles over a live sample screen, a pick list of 120 named colours, and
// COLORS.INF written in the current directory on "Save & quit". Runs on
// whatever console backend is installed, so every screen is testable.
#ifndef COLOUR_SETUP_COLORSET_H_
#define COLOUR_SETUP_COLORSET_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/screen/menu.h"
#include "common/screen/picklist.h"

namespace colour_setup {

inline constexpr char kMonochromeRefusal[] =
    "Sorry, you cannot change the colors on a Monochrome display.";
inline constexpr char kColorFileName[] = "COLORS.INF";

// Key values of the menu items.
inline constexpr int kRegularKey = 1;
inline constexpr int kEnteredKey = 3;
inline constexpr int kHelpKey = 4;
inline constexpr int kMenuBarKey = 5;
inline constexpr int kFrameKey = 6;
inline constexpr int kDoneBarKey = 7;
inline constexpr int kBodyKey = 8;
inline constexpr int kSelectKey = 9;
inline constexpr int kHiliteKey = 10;
inline constexpr int kMenuHelpKey = 11;
inline constexpr int kQuitKey = 12;
inline constexpr int kSaveKey = 13;
inline constexpr int kLotusKey = 14;

// The colour list: entries 1..120. Foregrounds in alphabetical order of
// their names, each over the eight dark backgrounds (Black, Blue, Green,
// Cyan, Red, Magenta, Brown, LtGray) except its own colour.
struct NamedColor {
  std::string name;   // e.g. "BlackOnBlue", at most 18 characters
  std::uint8_t attr;  // background * 16 + foreground
};
inline constexpr int kColorCount = 120;
const std::vector<NamedColor>& ColorList();
// The name and attribute of entry `number`; "" and 0 outside 1..120.
std::string ColorName(int number);
std::uint8_t ColorAttr(int number);

// The working values the program edits.
struct ColorSetup {
  std::uint8_t regular = 7;
  std::uint8_t entered = 112;
  std::uint8_t help = 7;
  std::uint8_t lotus = 112;
  // Frame, header (always 7, never saved), body, select, hilite, help: the
  // program's own menu is drawn in them, so a change shows on it at once.
  screen::MenuColors menu_colors = {15, 7, 7, 112, 15, 15};
  int last_pick = 1;  // entry the pick list opens on
  std::unique_ptr<screen::Menu> menu;
};

// The working values of a COLORS.INF file's lines (nullopt: no file, the
// built-in scheme). A line that is not a valid integer stops the program
// with the run-time error report; menu values keep their low byte.
ColorSetup WorkingValues(const std::optional<std::vector<std::string>>& file_lines);

// The 13 lines "Save & quit" writes: each pair as attribute and 15,
// attribute divided by 16, then frame, body, select, hilite and help.
std::vector<std::string> ColorFileLines(const ColorSetup& setup);

// Writes the 13 lines, CR LF ended, to `path` through a temporary file, so a
// failure leaves the old file whole. 0, or the PC error number.
int SaveColorFile(const std::string& path, const ColorSetup& setup);

// The menu tree in the setup's menu colours: the bar at column 16, row 2,
// the "Menu" list at column 36, row 4, the "Done" list at column 38, row 4;
// help lines on row 1.
std::unique_ptr<screen::Menu> BuildColorMenu(const screen::MenuColors& colors);

// Paints the sample screen over what is there, in drawing order: the
// command bar (row 24) and its " EDIT " (colours exchanged), row 25, the
// text of rows 7 to 11, rows 18 and 20, the help box.
void DrawSample(const ColorSetup& setup);

// Opens the colour list on entry last_pick; whatever key leaves it, the
// entry under the highlight is taken: last_pick becomes its number and its
// attribute is returned.
std::uint8_t PickColor(ColorSetup& setup);

// One menu choice and its action. False once "Quit" or "Save & quit" was
// chosen (`save` tells which).
bool MenuPass(ColorSetup& setup, bool& save);

enum class Outcome { kRefused, kQuit, kSaved, kSaveFailed };

// The whole program on the installed console, reading and writing
// COLORS.INF in the current directory. On a display without colours it
// draws nothing and returns kRefused (the caller prints the refusal once
// the terminal is given back). A file that cannot be read (a folder) gives
// the built-in colours, as in the other programs; a failure to write it is
// said in a box (a key ends it), the old file left whole: kSaveFailed.
// Temporary files of an earlier save that was killed are removed first.
Outcome RunColorSetup();

}  // namespace colour_setup

#endif  // COLOUR_SETUP_COLORSET_H_
