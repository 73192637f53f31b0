// COLORS.INF: 13 lines, one decimal integer each, CR LF line ends.
//   line  field        line  field
//      1  RegularFg       8  LotusBg
//      2  RegularBg       9  MenuFrame   (low byte kept)
//      3  EnteredFg      10  MenuBody    (low byte kept)
//      4  EnteredBg      11  MenuSelect  (low byte kept; also the pick
//      5  HelpFg                          list's highlight)
//      6  HelpBg         12  MenuHilite  (low byte kept)
//      7  LotusFg        13  MenuHelp    (low byte kept)
// MenuHeader is not stored. Anything after line 13 is ignored; a file that
// ends early leaves the missing fields at their built-in values.
#include "common/colors.h"

#include <cctype>
#include <cstdlib>

#include "platform/os.h"

namespace common {
namespace {

constexpr char kColorFileName[] = "COLORS.INF";
constexpr int kPairLineCount = 8;
constexpr int kMenuSelectLine = 11;
// The run-time error for a number that does not parse ("Invalid numeric format").
constexpr int kInvalidNumericFormat = 106;

// The value of line `line_number` (1-based), nullopt past the end of the
// file. A line that is present but holds no integer stops the program.
std::optional<std::int16_t> LineValue(const std::vector<std::string>& lines, int line_number) {
  if (line_number > static_cast<int>(lines.size())) return std::nullopt;
  std::optional<std::int16_t> value = ParseColorLine(lines[line_number - 1]);
  if (!value) platform::RuntimeError(kInvalidNumericFormat, kColorFileName);
  return value;
}

void ReadPairs(const std::vector<std::string>& lines, ColorScheme& scheme) {
  std::int16_t* pair_fields[kPairLineCount] = {
      &scheme.RegularFg, &scheme.RegularBg, &scheme.EnteredFg, &scheme.EnteredBg,
      &scheme.HelpFg,    &scheme.HelpBg,    &scheme.LotusFg,   &scheme.LotusBg};
  for (int i = 0; i < kPairLineCount; ++i) {
    if (auto value = LineValue(lines, i + 1)) *pair_fields[i] = *value;
  }
}

void ResetPairs(ColorScheme& scheme) {
  const ColorScheme built_in;
  scheme.RegularFg = built_in.RegularFg;
  scheme.RegularBg = built_in.RegularBg;
  scheme.EnteredFg = built_in.EnteredFg;
  scheme.EnteredBg = built_in.EnteredBg;
  scheme.HelpFg = built_in.HelpFg;
  scheme.HelpBg = built_in.HelpBg;
  scheme.LotusFg = built_in.LotusFg;
  scheme.LotusBg = built_in.LotusBg;
}

std::uint8_t LowByte(std::int16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::optional<std::vector<std::string>> ReadColorFile() {
  return platform::ReadTextLines(platform::ResolveName(platform::ProgramDirectory() + kColorFileName));
}

}  // namespace

std::uint8_t MakeAttr(int foreground, int background) {
  return static_cast<std::uint8_t>(((background * 16) | (foreground & 15)) & 255);
}

ColorScheme& Colors() {
  static ColorScheme scheme;
  return scheme;
}

PickColors& ThePickColors() {
  static PickColors pick;
  return pick;
}

std::optional<std::int16_t> ParseColorLine(const std::string& line) {
  std::size_t pos = 0;
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  bool negative = false;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) {
    negative = line[pos] == '-';
    ++pos;
  }
  const std::size_t digits_start = pos;
  long value = 0;
  while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
    value = value * 10 + (line[pos] - '0');
    if (value > 32768) return std::nullopt;
    ++pos;
  }
  if (pos == digits_start) return std::nullopt;
  // The number ends at a blank or the line's end; whatever follows the blank
  // is skipped with the rest of the line, as a reader of one integer does.
  if (pos < line.size() && !is_blank(line[pos])) return std::nullopt;
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

void ApplyColorFile(const std::optional<std::vector<std::string>>& lines, char display_kind,
                    ColorScheme& scheme) {
  scheme = ColorScheme{};
  if (!lines || display_kind == 'M') return;
  ReadPairs(*lines, scheme);
  std::uint8_t* menu_fields[] = {&scheme.MenuFrame, &scheme.MenuBody, &scheme.MenuSelect,
                                 &scheme.MenuHilite, &scheme.MenuHelp};
  int line_number = kPairLineCount + 1;
  for (std::uint8_t* field : menu_fields) {
    if (auto value = LineValue(*lines, line_number)) *field = LowByte(*value);
    ++line_number;
  }
}

void ApplyPickColorFile(const std::optional<std::vector<std::string>>& lines, char display_kind,
                        ColorScheme& scheme, PickColors& pick) {
  if (!lines) return;
  if (display_kind == 'M') {
    ResetPairs(scheme);
    return;
  }
  ReadPairs(*lines, scheme);
  // Lines 9, 10, 12 and 13 are skipped unread.
  if (auto value = LineValue(*lines, kMenuSelectLine)) {
    pick.highlight = LowByte(*value);
    pick.alternate_highlight = LowByte(*value);
  }
  const std::uint8_t help = scheme.Help();
  pick.window = help;
  pick.frame = help;
  pick.header = help;
  pick.alternate = help;
}

void LoadColorScheme(char display_kind) {
  ApplyColorFile(ReadColorFile(), display_kind, Colors());
}

void LoadPickColors(char display_kind) {
  ApplyPickColorFile(ReadColorFile(), display_kind, Colors(), ThePickColors());
}

}  // namespace common
