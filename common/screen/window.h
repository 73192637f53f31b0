// Windows that save and restore what they cover, kept as a stack: help and
// caution boxes, the pick list and the calculator open one, draw in it and
// erase it again. Restoring puts back every cell and the cursor exactly.
#ifndef COMMON_SCREEN_WINDOW_H_
#define COMMON_SCREEN_WINDOW_H_

#include <cstdint>
#include <string_view>

namespace screen {

// Opens a window over (left, top)-(right, bottom) and pushes it on the stack.
//   framed: draws a double-line frame (╔ ╚ ╗ ╝ ═ ║) on the rectangle's edge in
//           frame_attr and the header, when not empty, centred on its top line
//           in header_attr. Callers that need other frame characters draw
//           them themselves over an unframed window.
//   clear:  fills the rectangle (inside the frame) with blanks in window_attr.
//   save:   remembers the cells under the rectangle and the cursor, so
//           EraseTopWindow puts them back.
// Returns false, drawing nothing, when the rectangle does not lie within
// 1..80 x 1..25 with left <= right and top <= bottom (a framed window needs
// at least 2 x 2 cells).
bool OpenWindow(int left, int top, int right, int bottom, bool framed, bool clear, bool save,
                std::uint8_t window_attr, std::uint8_t frame_attr, std::uint8_t header_attr,
                std::string_view header);

// Pops the top window; when it was opened with save, the covered cells and
// the cursor (position and visibility) are restored exactly. Does nothing
// when no window is open.
void EraseTopWindow();

// The number of open windows.
int WindowCount();

}  // namespace screen

#endif  // COMMON_SCREEN_WINDOW_H_
