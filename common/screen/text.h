// Text output on the 80 x 25 console for every screen of the system: writing
// with an attribute, the current colours, clearing to the end of a line,
// single-line boxes, the cursor and keys. Thin layer over platform/console.h;
// all text is code page 437 bytes, columns and rows 1-based.
#ifndef COMMON_SCREEN_TEXT_H_
#define COMMON_SCREEN_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace screen {

// Writes code page 437 text at (column, row) in attr, clipped at column 80.
void WriteAt(int column, int row, std::string_view text, std::uint8_t attr);
// The same for UTF-8 source text such as "╔═══╗" (converted to code page 437).
void WriteUtf8At(int column, int row, std::string_view utf8_text, std::uint8_t attr);

// The current colours, used by the calls below that take no attribute.
// Starts as 7 (light grey on black).
void SetTextAttr(std::uint8_t attr);
std::uint8_t TextAttr();
void WriteAt(int column, int row, std::string_view text);  // current colours

// Blanks from (column, row) to column 80 of that row.
void ClearToEndOfLine(int column, int row, std::uint8_t attr);
void ClearToEndOfLine(int column, int row);  // current colours

// Single-line frame (218 196 191 179 192 217) on the rectangle's edge; the
// inside is left as it is. REQUIRES: left < right, top < bottom.
void Box(int left, int top, int right, int bottom, std::uint8_t attr);
void Box(int left, int top, int right, int bottom);  // current colours

// A frame drawn with six code page 437 characters in the order upper-left,
// lower-left, upper-right, lower-right, horizontal, vertical.
// REQUIRES: frame_chars.size() == 6.
void FrameBox(int left, int top, int right, int bottom, std::string_view frame_chars,
              std::uint8_t attr);

// Frame character sets in that order.
inline constexpr char kSingleFrame[] = "\xDA\xC0\xBF\xD9\xC4\xB3";  // ┌ └ ┐ ┘ ─ │
inline constexpr char kDoubleFrame[] = "\xC9\xC8\xBB\xBC\xCD\xBA";  // ╔ ╚ ╗ ╝ ═ ║
// A drop-down list whose top corners join the bar's double bottom line.
inline constexpr char kJoinedDoubleFrame[] = "\xCB\xC8\xCB\xBC\xCD\xBA";  // ╦ ╚ ╦ ╝ ═ ║

// Cursor: placed where the system says; hidden except while a field is edited.
void GotoXY(int column, int row);
void ShowCursor();
void HideCursor();

// Keys as (scan, character). A key that arrives with scan 0 but the
// character of Enter, Esc, Backspace or Tab gets that key's scan code, so
// callers can test scan codes alone.
platform::Key ReadKey();
void WaitForAnyKey();

// 440 Hz for 250 ms.
void ErrorTone();

// Cuts `text` into lines of at most `width` characters at blanks; a word
// longer than a line is cut where the line ends. Empty text gives no line.
std::vector<std::string> WrapText(const std::string& text, std::size_t width);

}  // namespace screen

#endif  // COMMON_SCREEN_TEXT_H_
