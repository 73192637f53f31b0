// The in-memory screen, the console's convenience calls, the test backend and
// the code page 437 tables. The terminal backend lives in terminal_backend.cpp.
#include "platform/console.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

// Code page 437 as the PC's video hardware drew it. Code 0 and code 32 both
// show as a blank; codes 1..31 and 127 are the glyphs the display showed for
// them, so a box drawn with them still looks the same.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Unicode -> code page 437, sorted by code point for a binary search. Code
// points below 0x80 map to themselves (control characters included), so only
// the upper half and the glyphs of 1..31 and 127 need entries.
struct ReverseEntry {
  char32_t code_point;
  std::uint8_t ch;
};

const std::vector<ReverseEntry>& ReverseTable() {
  static const std::vector<ReverseEntry> table = [] {
    std::vector<ReverseEntry> entries;
    for (int ch = 1; ch < 256; ++ch) {
      const char32_t cp = kCp437[ch];
      if (cp >= 0x80) entries.push_back({cp, static_cast<std::uint8_t>(ch)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.code_point < b.code_point; });
    return entries;
  }();
  return table;
}

int UnicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  const auto& table = ReverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), cp,
                             [](const ReverseEntry& e, char32_t v) { return e.code_point < v; });
  if (it == table.end() || it->code_point != cp) return -1;
  return it->ch;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Every code page 437 glyph lies in the basic multilingual plane.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool InScreen(int column, int row) {
  return column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
}

std::unique_ptr<Backend>& BackendSlot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

}  // namespace

// ---------------------------------------------------------------- Screen

Screen::Screen() : cells_(kColumns * kRows) {}

Cell& Screen::At(int column, int row) {
  // A caller's off-screen position must never reach memory outside the
  // buffer: writes through it land in a scratch cell instead.
  if (!InScreen(column, row)) {
    static Cell scratch;
    scratch = Cell{};
    return scratch;
  }
  return cells_[(row - 1) * kColumns + (column - 1)];
}

const Cell& Screen::At(int column, int row) const {
  if (!InScreen(column, row)) {
    static const Cell blank;
    return blank;
  }
  return cells_[(row - 1) * kColumns + (column - 1)];
}

void Screen::Write(int column, int row, std::string_view text, std::uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long long col = static_cast<long long>(column) + static_cast<long long>(i);
    if (col > kColumns) break;
    if (col < 1) continue;
    Cell& cell = cells_[(row - 1) * kColumns + (col - 1)];
    cell.ch = static_cast<std::uint8_t>(text[i]);
    cell.attr = attr;
  }
}

void Screen::Fill(int left, int top, int right, int bottom, std::uint8_t attr) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, kColumns);
  bottom = std::min(bottom, kRows);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      cells_[(row - 1) * kColumns + (col - 1)] = Cell{' ', attr};
    }
  }
}

std::string Screen::RowText(int row) const {
  if (row < 1 || row > kRows) return std::string();
  std::string text(kColumns, ' ');
  for (int col = 1; col <= kColumns; ++col) {
    text[col - 1] = static_cast<char>(cells_[(row - 1) * kColumns + (col - 1)].ch);
  }
  return text;
}

// ---------------------------------------------------------------- Keys

Key KeyOf(char printable) {
  switch (printable) {
    case '\r':
    case '\n':
      return kKeyEnter;
    case 27:
      return kKeyEsc;
    case 8:
      return kKeyBackspace;
    case 9:
      return kKeyTab;
    default:
      return Key{0, static_cast<std::uint8_t>(printable)};
  }
}

// ---------------------------------------------------------------- The console

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

Backend& TheBackend() {
  std::unique_ptr<Backend>& slot = BackendSlot();
  if (!slot) slot = std::make_unique<TestBackend>();
  return *slot;
}

void InstallBackend(std::unique_ptr<Backend> backend) {
  BackendSlot() = std::move(backend);
}

Key ReadKey() { return TheBackend().ReadKey(TheScreen()); }
void WaitForAnyKey() { (void)ReadKey(); }
bool KeyWaiting() { return TheBackend().KeyWaiting(); }
void Present() { TheBackend().Present(TheScreen()); }
void ErrorTone() { Tone(440, 250); }

// A sound or a pause belongs to what is on the screen at that moment (a
// refusal box, a timed message), so the screen is shown first.
void Tone(int frequency_hz, int duration_ms) {
  Present();
  TheBackend().PlaySound(Sound{SoundKind::kTone, frequency_hz, duration_ms});
}
void Bell() {
  Present();
  TheBackend().PlaySound(Sound{SoundKind::kBell, 0, 0});
}
void Delay(int milliseconds) {
  Present();
  TheBackend().Delay(milliseconds);
}
char DisplayKind() { return TheBackend().DisplayKind(); }

void ClearScreen(std::uint8_t attr) {
  Screen& screen = TheScreen();
  screen.Fill(1, 1, kColumns, kRows, attr);
  // Clearing the screen homes the cursor, as the PC's clear-screen call did.
  screen.cursor_column = 1;
  screen.cursor_row = 1;
}

void SetCursor(int column, int row) {
  Screen& screen = TheScreen();
  screen.cursor_column = std::clamp(column, 1, kColumns);
  screen.cursor_row = std::clamp(row, 1, kRows);
}

void ShowCursor(bool visible) { TheScreen().cursor_visible = visible; }

void SetCursorShape(int start_line, int end_line) {
  (void)end_line;
  // Bit 5 of the start line is the hardware's cursor-off form (32, 0).
  TheScreen().cursor_visible = (start_line & 0x20) == 0;
}

// ---------------------------------------------------------------- TestBackend

TestBackend::TestBackend(std::vector<Key> keys, char display_kind)
    : keys_(std::move(keys)), display_kind_(display_kind) {}

void TestBackend::AddKeys(const std::vector<Key>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void TestBackend::AddText(std::string_view text) {
  for (char c : text) keys_.push_back(KeyOf(c));
}

int TestBackend::SoundCount(SoundKind kind) const {
  return static_cast<int>(
      std::count_if(sounds_.begin(), sounds_.end(), [kind](const Sound& s) { return s.kind == kind; }));
}

void TestBackend::Present(const Screen&) {}

Key TestBackend::ReadKey(const Screen&) {
  if (next_key_ >= keys_.size()) throw KeysExhausted{};
  return keys_[next_key_++];
}

bool TestBackend::KeyWaiting() { return next_key_ < keys_.size(); }

void TestBackend::PlaySound(const Sound& sound) { sounds_.push_back(sound); }

void TestBackend::Delay(int milliseconds) {
  if (milliseconds > 0) total_delay_ms_ += milliseconds;
}

TestBackend& UseTestBackend(std::vector<Key> keys, char display_kind) {
  auto backend = std::make_unique<TestBackend>(std::move(keys), display_kind);
  TestBackend& ref = *backend;
  InstallBackend(std::move(backend));
  TheScreen() = Screen();
  return ref;
}

// ---------------------------------------------------------------- Code page 437

char32_t Cp437ToUnicode(std::uint8_t ch) { return kCp437[ch]; }

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, kCp437[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid) {
      // A broken sequence becomes one '?': its lead byte and the
      // continuation bytes that follow it are dropped together.
      out.push_back('?');
      ++i;
      for (int k = 0; k < 3 && i < text.size() && (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80; ++k) ++i;
      continue;
    }
    const int ch = UnicodeToCp437(cp);
    out.push_back(ch < 0 ? '?' : static_cast<char>(ch));
    i += length;
  }
  return out;
}

}  // namespace platform
