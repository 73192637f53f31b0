// The window stack. Each entry keeps a copy of the cells it covers and the
// cursor as it was, so erasing it puts the screen back exactly.
#include "common/screen/window.h"

#include <vector>

#include "common/screen/text.h"
#include "platform/console.h"

namespace screen {

namespace {

struct SavedWindow {
  int left, top, right, bottom;
  bool saved;
  std::vector<platform::Cell> cells;  // row by row, only when saved
  int cursor_column, cursor_row;
  bool cursor_visible;
};

std::vector<SavedWindow>& Stack() {
  static std::vector<SavedWindow> stack;
  return stack;
}

}  // namespace

bool OpenWindow(int left, int top, int right, int bottom, bool framed, bool clear, bool save,
                std::uint8_t window_attr, std::uint8_t frame_attr, std::uint8_t header_attr,
                std::string_view header) {
  if (left < 1 || top < 1 || right > platform::kColumns || bottom > platform::kRows ||
      left > right || top > bottom) {
    return false;
  }
  if (framed && (left == right || top == bottom)) return false;

  platform::Screen& screen = platform::TheScreen();
  SavedWindow entry{left, top, right, bottom, save, {}, screen.cursor_column, screen.cursor_row,
                    screen.cursor_visible};
  if (save) {
    entry.cells.reserve(static_cast<std::size_t>((right - left + 1) * (bottom - top + 1)));
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) entry.cells.push_back(screen.At(column, row));
    }
  }
  Stack().push_back(std::move(entry));

  if (framed) {
    if (clear) screen.Fill(left + 1, top + 1, right - 1, bottom - 1, window_attr);
    FrameBox(left, top, right, bottom, kDoubleFrame, frame_attr);
    if (!header.empty()) {
      const int inner = right - left - 1;
      std::string_view shown = header.substr(0, static_cast<std::size_t>(inner));
      const int column = left + 1 + (inner - static_cast<int>(shown.size())) / 2;
      screen.Write(column, top, shown, header_attr);
    }
  } else if (clear) {
    screen.Fill(left, top, right, bottom, window_attr);
  }
  return true;
}

void EraseTopWindow() {
  std::vector<SavedWindow>& stack = Stack();
  if (stack.empty()) return;
  SavedWindow entry = std::move(stack.back());
  stack.pop_back();
  if (!entry.saved) return;
  platform::Screen& screen = platform::TheScreen();
  std::size_t index = 0;
  for (int row = entry.top; row <= entry.bottom; ++row) {
    for (int column = entry.left; column <= entry.right; ++column) {
      screen.At(column, row) = entry.cells[index++];
    }
  }
  screen.cursor_column = entry.cursor_column;
  screen.cursor_row = entry.cursor_row;
  screen.cursor_visible = entry.cursor_visible;
}

int WindowCount() { return static_cast<int>(Stack().size()); }

}  // namespace screen
