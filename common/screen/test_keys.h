// Key scripts for the screen kit's tests: text and named keys mixed in
// one list, e.g. Keys({"12", kKeyLeft, "3", kKeyEnter}).
#ifndef COMMON_SCREEN_TEST_KEYS_H_
#define COMMON_SCREEN_TEST_KEYS_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace screen::testing {

struct KeyPart {
  KeyPart(const char* text) {  // NOLINT: implicit so scripts read naturally
    for (const char* p = text; *p != '\0'; ++p) keys.push_back(platform::KeyOf(*p));
  }
  KeyPart(platform::Key key) : keys{key} {}  // NOLINT
  std::vector<platform::Key> keys;
};

inline std::vector<platform::Key> Keys(std::initializer_list<KeyPart> parts) {
  std::vector<platform::Key> keys;
  for (const KeyPart& part : parts) keys.insert(keys.end(), part.keys.begin(), part.keys.end());
  return keys;
}

// The text of columns first..first+count-1 of a row, as UTF-8.
inline std::string RowUtf8(int row, int first = 1, int count = platform::kColumns) {
  const std::string text = platform::TheScreen().RowText(row);
  return platform::Cp437ToUtf8(
      std::string_view(text).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)));
}

// A copy of every cell, for comparing the screen before and after.
inline std::vector<platform::Cell> Snapshot() {
  std::vector<platform::Cell> cells;
  const platform::Screen& screen = platform::TheScreen();
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column) cells.push_back(screen.At(column, row));
  }
  return cells;
}

// Fills the screen with varied characters and attributes, so a restore that
// misses a cell or an attribute shows.
inline void FillPattern() {
  platform::Screen& screen = platform::TheScreen();
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column) {
      platform::Cell& cell = screen.At(column, row);
      cell.ch = static_cast<std::uint8_t>('!' + (column * 7 + row * 3) % 90);
      cell.attr = static_cast<std::uint8_t>((column + row * 5) % 256);
    }
  }
}

}  // namespace screen::testing

#endif  // COMMON_SCREEN_TEST_KEYS_H_
