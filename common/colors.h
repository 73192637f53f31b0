// The colour scheme every screen draws in: four colour pairs (regular text,
// entered data, help boxes, command bars) and six menu attributes, loaded at
// start-up from COLORS.INF in the program's directory. Every program keeps
// one scheme, reached through Colors().
#ifndef COMMON_COLORS_H_
#define COMMON_COLORS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/screen/picklist.h"

namespace common {

// The attribute of a colour pair: ((background * 16) or (foreground and 15))
// and 255. The background is not masked, so 8..15 sets the blink/bright bit.
std::uint8_t MakeAttr(int foreground, int background);

struct ColorScheme {
  std::int16_t RegularFg = 7;
  std::int16_t RegularBg = 0;
  std::int16_t EnteredFg = 0;
  std::int16_t EnteredBg = 7;
  std::int16_t HelpFg = 7;
  std::int16_t HelpBg = 0;
  std::int16_t LotusFg = 0;
  std::int16_t LotusBg = 7;
  std::uint8_t MenuFrame = 15;
  std::uint8_t MenuHeader = 15;  // never stored in the file
  std::uint8_t MenuBody = 7;
  std::uint8_t MenuSelect = 112;
  std::uint8_t MenuHilite = 15;
  std::uint8_t MenuHelp = 15;

  // MakeAttr of each pair.
  std::uint8_t Regular() const { return MakeAttr(RegularFg, RegularBg); }
  std::uint8_t Entered() const { return MakeAttr(EnteredFg, EnteredBg); }
  std::uint8_t Help() const { return MakeAttr(HelpFg, HelpBg); }
  std::uint8_t Lotus() const { return MakeAttr(LotusFg, LotusBg); }
  // The menu attributes in the order the menu kit takes them: frame, header,
  // body, selected item, pick character, help line.
  std::array<std::uint8_t, 6> MenuColors() const {
    return {MenuFrame, MenuHeader, MenuBody, MenuSelect, MenuHilite, MenuHelp};
  }
  bool operator==(const ColorScheme&) const = default;
};

// The colours of the work-file pick list (the file picker): window, frame,
// header, highlighted entry, alternate entry, alternate highlighted entry.
using PickColors = screen::PickColors;

// The program's one scheme and pick-list colours (built-in values until a
// Load call changes them).
ColorScheme& Colors();
PickColors& ThePickColors();

// Fills Colors() from ProgramDirectory() + "COLORS.INF". A missing or
// unreadable file, or display kind 'M', gives the built-in values. A line
// among the first 13 that holds no valid integer is fatal (run-time error
// report); lines missing at the end keep their built-in values.
void LoadColorScheme(char display_kind);

// Run each time the work-file pick list opens: reloads the eight pair fields
// of Colors() and sets ThePickColors() from the help pair and line 11. A
// missing file changes nothing; display kind 'M' resets the pairs only.
void LoadPickColors(char display_kind);

// The same two loads on given file contents (nullopt: the file is missing),
// for tests and for callers that read the file elsewhere. `scheme` and
// `pick` are updated in place.
void ApplyColorFile(const std::optional<std::vector<std::string>>& lines,
                    char display_kind, ColorScheme& scheme);
void ApplyPickColorFile(const std::optional<std::vector<std::string>>& lines,
                        char display_kind, ColorScheme& scheme, PickColors& pick);

// One line of COLORS.INF as a number: leading blanks skipped, an optional
// sign, digits ended by a blank or the line's end; the rest of the line is
// skipped ("7 x" reads 7). nullopt when the line holds no such integer in
// -32768..32767 ("x", "7x").
std::optional<std::int16_t> ParseColorLine(const std::string& line);

}  // namespace common

#endif  // COMMON_COLORS_H_
