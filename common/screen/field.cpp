// Masked entry fields. A field is laid out from its mask once, then edited
// in a buffer holding one character per input position; the variable is
// only touched when the field is left.
#include "common/screen/field.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/screen/text.h"
#include "platform/console.h"

namespace screen {

namespace {

constexpr std::string_view kInputChars = "#><&~";
constexpr char kOutOfRange[] = "Out Of Range";

bool IsInputChar(char ch) { return kInputChars.find(ch) != std::string_view::npos; }

enum class Kind { kText, kReal, kInteger };

// Where the prompt ends and each input position sits.
struct Layout {
  std::string_view prompt;
  std::string_view field;         // the mask from the first input character on
  std::vector<int> slot_offsets;  // offset in field of each input position
  std::vector<char> slot_masks;   // the mask character of each input position
  int decimals = -1;              // real fields: fixed decimals, -1 when free
  // Real fields with fixed decimals: the input positions before the point
  // (the whole part), and where the point sits in field. The point is fixed
  // text, but the cursor stops on it: that is the end of the whole part.
  int point = -1;
  int point_offset = -1;
};

Layout MakeLayout(std::string_view mask, Kind kind) {
  Layout layout;
  std::size_t first = 0;
  while (first < mask.size() && !IsInputChar(mask[first])) ++first;
  layout.prompt = mask.substr(0, first);
  layout.field = mask.substr(first);
  if (layout.field.empty()) return layout;
  auto take_input_positions = [&](std::size_t end) {
    for (std::size_t i = 0; i < end; ++i) {
      if (IsInputChar(layout.field[i])) {
        layout.slot_offsets.push_back(static_cast<int>(i));
        layout.slot_masks.push_back(kind == Kind::kText ? layout.field[i] : '#');
      }
    }
  };
  if (kind == Kind::kText) {
    take_input_positions(layout.field.size());
    return layout;
  }
  std::size_t last = layout.field.size() - 1;
  while (!IsInputChar(layout.field[last])) --last;
  const std::string_view span = layout.field.substr(0, last + 1);
  const std::size_t point = span.find('.');
  if (kind == Kind::kReal && point != std::string_view::npos &&
      span.find('.', point + 1) == std::string_view::npos) {
    // "######.##": digits go into the "#" positions on either side of a
    // point that stays where it is.
    take_input_positions(span.size());
    layout.point_offset = static_cast<int>(point);
    layout.point = static_cast<int>(
        std::count_if(span.begin(), span.begin() + static_cast<long>(point), IsInputChar));
    layout.decimals = static_cast<int>(layout.slot_offsets.size()) - layout.point;
    return layout;
  }
  // Otherwise a number is typed as one string over everything from the
  // first to the last input character.
  for (std::size_t i = 0; i <= last; ++i) {
    layout.slot_offsets.push_back(static_cast<int>(i));
    layout.slot_masks.push_back('#');
  }
  return layout;
}

int SlotCount(const Layout& layout) { return static_cast<int>(layout.slot_offsets.size()); }

// A number's width: from the first to the last input character.
int SpanWidth(const Layout& layout) {
  return layout.slot_offsets.empty() ? 0 : layout.slot_offsets.back() + 1;
}

bool HasFixedPoint(const Layout& layout) { return layout.point >= 0; }

// The characters of a number laid out over the span that fall on input
// positions: what DrawField shows.
std::string SlotsOf(const Layout& layout, const std::string& span_text) {
  std::string slots;
  for (const int offset : layout.slot_offsets) {
    slots.push_back(static_cast<std::size_t>(offset) < span_text.size()
                        ? span_text[static_cast<std::size_t>(offset)]
                        : ' ');
  }
  return slots;
}

// Rounds half away from zero. The nudge keeps a typed 1.005 from rounding
// down because its binary value lies a hair below the half.
double RoundToDecimals(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  if (std::fabs(scaled) >= 1e15) return value;
  const double rounded = std::round(scaled + std::copysign(1e-6, scaled)) / scale;
  return rounded == 0 ? 0.0 : rounded;  // never "-0.00"
}

std::string FormatFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, RoundToDecimals(value, decimals));
  return text;
}

std::string RightAlign(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string FormatReal(double value, const Layout& layout) {
  const int width = SpanWidth(layout);
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
  if (layout.decimals >= 0) return RightAlign(FormatFixed(value, layout.decimals), width);
  // No fixed decimals: as few as show the value, as many as fit.
  std::string best = FormatFixed(value, 0);
  for (int decimals = 1; decimals <= 6; ++decimals) {
    if (RoundToDecimals(value, decimals - 1) == value) break;
    std::string candidate = FormatFixed(value, decimals);
    if (static_cast<int>(candidate.size()) > width) break;
    best = candidate;
  }
  return RightAlign(best, width);
}

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

// A number typed into a field. Blank reads as 0; anything else must be one
// number with nothing around it.
bool ParseReal(std::string_view text, double& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) {
    value = 0;
    return true;
  }
  if (trimmed.find_first_not_of("0123456789-.") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size() || errno != 0 || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool ParseInteger(std::string_view text, std::int16_t& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) {
    value = 0;
    return true;
  }
  if (trimmed.find_first_not_of("0123456789-") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(trimmed.c_str(), &end, 10);
  if (end != trimmed.c_str() + trimmed.size() || errno != 0) return false;
  if (parsed < -32768 || parsed > 32767) return false;
  value = static_cast<std::int16_t>(parsed);
  return true;
}

bool& InsertFlag() {
  static bool insert = false;
  return insert;
}

bool IsTypedCharacter(const platform::Key& key) { return key.ch >= 32 && key.ch != 127; }

// Checks a typed character against the mask character of its position and
// applies the mask's case; false when the position does not take it.
bool AcceptCharacter(char mask_char, Kind kind, std::uint8_t& ch) {
  if (kind == Kind::kReal) return std::isdigit(ch) || ch == '-' || ch == '.';
  if (kind == Kind::kInteger) return std::isdigit(ch) || ch == '-';
  switch (mask_char) {
    case '&':
      return std::isdigit(ch) != 0;
    case '~':
      return std::isxdigit(ch) != 0;
    case '>':
      if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
      return true;
    case '<':
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
      return true;
    default:
      return true;
  }
}

// Draws prompt and field; the field shows `shown`, one character per input
// position, with the mask's fixed characters between.
void DrawField(int column, int row, const Layout& layout, std::string_view shown,
               std::uint8_t regular_attr, std::uint8_t entered_attr) {
  WriteAt(column, row, layout.prompt, regular_attr);
  const int field_column = column + static_cast<int>(layout.prompt.size());
  std::string text(layout.field);
  for (int slot = 0; slot < SlotCount(layout); ++slot) {
    const std::size_t i = static_cast<std::size_t>(slot);
    text[static_cast<std::size_t>(layout.slot_offsets[i])] = i < shown.size() ? shown[i] : ' ';
  }
  WriteAt(field_column, row, text, entered_attr);
}

// Cursor positions: one per input position and one past the last; in a
// field with a fixed point also one on the point, between the whole part
// and the decimals.
int PositionCount(const Layout& layout) {
  return SlotCount(layout) + (HasFixedPoint(layout) ? 1 : 0);
}

// The input position at a cursor position; -1 on the point and past the end.
int SlotAt(const Layout& layout, int pos) {
  if (HasFixedPoint(layout)) {
    if (pos == layout.point) return -1;
    if (pos > layout.point) --pos;
  }
  return pos < SlotCount(layout) ? pos : -1;
}

int PositionOf(const Layout& layout, int slot) {
  return HasFixedPoint(layout) && slot >= layout.point ? slot + 1 : slot;
}

// The input positions [first, last) that edit together: the whole part or
// the decimals of a fixed point, otherwise the whole field. Inserting and
// deleting shift characters only inside them, so the point never moves.
struct Part {
  int first;
  int last;
};
Part PartOf(const Layout& layout, int slot) {
  if (!HasFixedPoint(layout)) return {0, SlotCount(layout)};
  return slot < layout.point ? Part{0, layout.point} : Part{layout.point, SlotCount(layout)};
}

bool IsFixedJustBefore(const Layout& layout, int slot, char ch) {
  const int offset = layout.slot_offsets[static_cast<std::size_t>(slot)];
  if (offset == 0) return false;
  const char before = layout.field[static_cast<std::size_t>(offset - 1)];
  return before == ch && !IsInputChar(before);
}

int PositionColumn(int column, const Layout& layout, int pos) {
  const int field_column = column + static_cast<int>(layout.prompt.size());
  if (SlotCount(layout) == 0) return field_column;
  if (HasFixedPoint(layout) && pos == layout.point) return field_column + layout.point_offset;
  const int slot = SlotAt(layout, pos);
  if (slot < 0) return field_column + layout.slot_offsets.back() + 1;
  return field_column + layout.slot_offsets[static_cast<std::size_t>(slot)];
}

void ShowOutOfRange(int message_row, std::uint8_t attr) {
  if (message_row < 1 || message_row > platform::kRows) {
    platform::Bell();
    return;
  }
  platform::Screen& screen = platform::TheScreen();
  const int length = static_cast<int>(sizeof kOutOfRange) - 1;
  std::vector<platform::Cell> under;
  for (int column = 1; column <= length; ++column) under.push_back(screen.At(column, message_row));
  WriteAt(1, message_row, kOutOfRange, attr);
  platform::Delay(500);
  for (int column = 1; column <= length; ++column) {
    screen.At(column, message_row) = under[static_cast<std::size_t>(column - 1)];
  }
}

struct EditResult {
  std::string buffer;
  bool changed = false;
  int last_key = 0;
};

// The editing loop shared by every kind of field. buffer holds exactly one
// character per input position.
EditResult EditBuffer(char mode, int column, int row, const Layout& layout, Kind kind,
                      std::uint8_t regular_attr, std::uint8_t entered_attr, int& cursor_pos,
                      std::string buffer) {
  const int slots = SlotCount(layout);
  const int positions = PositionCount(layout);
  const bool fixed_point = HasFixedPoint(layout);
  EditResult result;
  bool replace_pending = mode == 'L' || mode == 'C';
  int pos = std::clamp(cursor_pos, 0, positions);
  // Removes the character at `slot`, closing up its part.
  auto erase_slot = [&](int slot) {
    const Part part = PartOf(layout, slot);
    buffer.erase(static_cast<std::size_t>(slot), 1);
    buffer.insert(static_cast<std::size_t>(part.last - 1), 1, ' ');
    result.changed = true;
  };
  ShowCursor();
  for (;;) {
    DrawField(column, row, layout, buffer, regular_attr, entered_attr);
    GotoXY(PositionColumn(column, layout, pos), row);
    const platform::Key key = ReadKey();
    const bool editing_key = key.ch < 32 || key.ch == 127;
    if (editing_key && mode == 'L') {
      switch (key.scan) {
        case platform::kScanLeft: case platform::kScanRight: case platform::kScanHome:
        case platform::kScanEnd: case platform::kScanBackspace: case platform::kScanDel:
        case platform::kScanCtrlEnd: case platform::kScanIns:
          replace_pending = false;  // moving or editing first means "edit the value"
          break;
        default:
          break;
      }
    }
    if (IsTypedCharacter(key)) {
      const int target = replace_pending ? 0 : pos;
      std::uint8_t ch = key.ch;
      if (fixed_point && ch == '.') {
        // The point is where the mask puts it: typing it moves to the decimals.
        if (target > layout.point) {
          platform::Bell();
          continue;
        }
        if (replace_pending) {
          buffer.assign(static_cast<std::size_t>(slots), ' ');
          replace_pending = false;
          result.changed = true;
        }
        pos = layout.point + 1;
        continue;
      }
      const int slot = SlotAt(layout, target);
      // The fixed character the cursor has just stepped over ("/" of
      // "&&/&&/&&"), typed all the same: taken as typed over, so a date
      // can be typed with or without its slashes.
      if (kind == Kind::kText && slot >= 0 && !replace_pending &&
          IsFixedJustBefore(layout, slot, static_cast<char>(ch))) {
        continue;
      }
      // No input position here (the point, or past the end): in a number,
      // one too wide for its mask, refused with the error tone.
      if (slot < 0 && kind != Kind::kText) {
        platform::ErrorTone();
        continue;
      }
      if (slot < 0 ||
          !AcceptCharacter(layout.slot_masks[static_cast<std::size_t>(slot)], kind, ch) ||
          (fixed_point && !std::isdigit(ch) && slot >= layout.point)) {
        platform::Bell();
        continue;
      }
      if (replace_pending) {
        buffer.assign(static_cast<std::size_t>(slots), ' ');
        replace_pending = false;
      }
      const std::size_t at = static_cast<std::size_t>(slot);
      if (InsertFlag()) {
        const Part part = PartOf(layout, slot);
        // A full part: inserting would push a character out (a number
        // would grow too wide: the error tone).
        if (buffer[static_cast<std::size_t>(part.last - 1)] != ' ') {
          if (kind == Kind::kText) {
            platform::Bell();
          } else {
            platform::ErrorTone();
          }
          continue;
        }
        buffer.erase(static_cast<std::size_t>(part.last - 1), 1);
        buffer.insert(at, 1, static_cast<char>(ch));
      } else {
        buffer[at] = static_cast<char>(ch);
      }
      pos = target + 1;
      result.changed = true;
      continue;
    }
    switch (key.scan) {
      case platform::kScanLeft:
        if (pos > 0) --pos;
        continue;
      case platform::kScanRight:
        if (pos < positions) ++pos;
        continue;
      case platform::kScanHome:
        pos = 0;
        continue;
      case platform::kScanEnd: {
        const std::size_t last = buffer.find_last_not_of(' ');
        pos = last == std::string::npos ? 0 : PositionOf(layout, static_cast<int>(last)) + 1;
        continue;
      }
      case platform::kScanBackspace:
        if (pos > 0) {
          --pos;
          const int slot = SlotAt(layout, pos);
          if (slot >= 0) erase_slot(slot);  // on the point it only moves
        }
        continue;
      case platform::kScanDel: {
        const int slot = SlotAt(layout, pos);
        if (slot >= 0) erase_slot(slot);
        continue;
      }
      case platform::kScanCtrlEnd:
        for (int p = pos; p < positions; ++p) {
          const int slot = SlotAt(layout, p);
          if (slot >= 0) buffer[static_cast<std::size_t>(slot)] = ' ';
        }
        result.changed = true;
        continue;
      case platform::kScanIns:
        InsertFlag() = !InsertFlag();
        continue;
      default:
        break;
    }
    result.last_key = key.scan;
    break;
  }
  HideCursor();
  cursor_pos = pos;
  result.buffer = std::move(buffer);
  return result;
}

std::string FitText(std::string_view value, int slots) {
  std::string text(value.substr(0, static_cast<std::size_t>(slots)));
  text.resize(static_cast<std::size_t>(slots), ' ');
  return text;
}

// A number as it is edited: left-aligned in the positions.
std::string EditableNumber(const std::string& shown, int slots) {
  return FitText(Trim(shown), slots);
}

// A real as it is edited. With a fixed point the whole part is left-aligned
// before the point and the decimals follow it; a number too wide to show
// stays asterisks, which never read as a number.
std::string EditableReal(const std::string& formatted, const Layout& layout) {
  const int slots = SlotCount(layout);
  if (!HasFixedPoint(layout)) return EditableNumber(formatted, slots);
  if (formatted.find('*') != std::string::npos)
    return std::string(static_cast<std::size_t>(slots), '*');
  const std::string number = Trim(formatted);
  const std::size_t point = number.find('.');
  const std::string whole = number.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : number.substr(point + 1);
  return FitText(whole, layout.point) + FitText(decimals, slots - layout.point);
}

// What was typed, read as a number: the whole part and the decimals of a
// fixed point joined by it. A blank field reads as 0.
bool ParseEditedReal(const std::string& buffer, const Layout& layout, double& value) {
  if (!HasFixedPoint(layout)) return ParseReal(buffer, value);
  const std::string whole =
      Trim(std::string_view(buffer).substr(0, static_cast<std::size_t>(layout.point)));
  std::string decimals = buffer.substr(static_cast<std::size_t>(layout.point));
  decimals.erase(decimals.find_last_not_of(' ') + 1);
  if (whole.empty() && decimals.empty()) {
    value = 0;
    return true;
  }
  if (whole.find(' ') != std::string::npos || decimals.find(' ') != std::string::npos) return false;
  return ParseReal(whole + "." + decimals, value);
}

}  // namespace

void EditField(char mode, int column, int row, int message_row, std::uint8_t regular_attr,
               std::uint8_t entered_attr, int& last_key, int& cursor_pos, std::string& value,
               std::string_view mask) {
  const Layout layout = MakeLayout(mask, Kind::kText);
  const int slots = SlotCount(layout);
  (void)message_row;  // text is never out of range
  if (mode == 'W' || slots == 0) {
    DrawField(column, row, layout, FitText(value, slots), regular_attr, entered_attr);
    last_key = 0;
    return;
  }
  EditResult result = EditBuffer(mode, column, row, layout, Kind::kText, regular_attr,
                                 entered_attr, cursor_pos, FitText(value, slots));
  if (result.changed) value = result.buffer;
  DrawField(column, row, layout, FitText(value, slots), regular_attr, entered_attr);
  last_key = result.last_key;
}

void EditField(char mode, int column, int row, int message_row, std::uint8_t regular_attr,
               std::uint8_t entered_attr, int& last_key, int& cursor_pos, double& value,
               std::string_view mask) {
  const Layout layout = MakeLayout(mask, Kind::kReal);
  const int slots = SlotCount(layout);
  auto shown = [&] { return SlotsOf(layout, FormatReal(value, layout)); };
  if (mode == 'W' || slots == 0) {
    DrawField(column, row, layout, shown(), regular_attr, entered_attr);
    last_key = 0;
    return;
  }
  std::string buffer = EditableReal(FormatReal(value, layout), layout);
  for (;;) {
    EditResult result = EditBuffer(mode, column, row, layout, Kind::kReal, regular_attr,
                                   entered_attr, cursor_pos, buffer);
    last_key = result.last_key;
    if (!result.changed) break;
    double parsed = 0;
    if (ParseEditedReal(result.buffer, layout, parsed)) {
      if (layout.decimals >= 0) parsed = RoundToDecimals(parsed, layout.decimals);
      // Never keep a number the field cannot show.
      if (FormatReal(parsed, layout).find('*') == std::string::npos) {
        value = parsed;
        break;
      }
    }
    ShowOutOfRange(message_row, regular_attr);
    buffer = result.buffer;
    mode = 'R';  // the operator mends what was typed
  }
  DrawField(column, row, layout, shown(), regular_attr, entered_attr);
}

void EditField(char mode, int column, int row, int message_row, std::uint8_t regular_attr,
               std::uint8_t entered_attr, int& last_key, int& cursor_pos, std::int16_t& value,
               std::string_view mask) {
  const Layout layout = MakeLayout(mask, Kind::kInteger);
  const int slots = SlotCount(layout);
  auto shown = [&] { return RightAlign(std::to_string(value), slots); };
  if (mode == 'W' || slots == 0) {
    DrawField(column, row, layout, shown(), regular_attr, entered_attr);
    last_key = 0;
    return;
  }
  std::string buffer = EditableNumber(shown(), slots);
  for (;;) {
    EditResult result = EditBuffer(mode, column, row, layout, Kind::kInteger, regular_attr,
                                   entered_attr, cursor_pos, buffer);
    last_key = result.last_key;
    if (!result.changed) break;
    std::int16_t parsed = 0;
    if (ParseInteger(result.buffer, parsed)) {
      value = parsed;
      break;
    }
    ShowOutOfRange(message_row, regular_attr);
    buffer = result.buffer;
    mode = 'R';
  }
  DrawField(column, row, layout, shown(), regular_attr, entered_attr);
}

bool InsertMode() { return InsertFlag(); }
void SetInsertMode(bool insert) { InsertFlag() = insert; }

std::string FormatRealForMask(double value, std::string_view mask) {
  return FormatReal(value, MakeLayout(mask, Kind::kReal));
}

bool FitRealToMask(double value, std::string_view mask, double& fitted) {
  const Layout layout = MakeLayout(mask, Kind::kReal);
  if (SlotCount(layout) == 0) return false;
  const std::string shown = FormatReal(value, layout);
  if (shown.find('*') != std::string::npos) return false;
  // What the field shows is what is kept: nothing behind the last decimal.
  fitted = std::strtod(shown.c_str(), nullptr);
  return true;
}

}  // namespace screen
