#include "common/order_box.h"

#include <array>
#include <string>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "platform/console.h"

namespace common {
namespace {

constexpr int kLeft = 24;
constexpr int kTop = 9;
constexpr int kRight = 55;
constexpr int kBottom = 23;
constexpr int kInner = kRight - kLeft - 1;  // 30 characters between the borders

// Rows 10 to 22 between the borders; blank rows are empty strings.
const std::array<const char*, kBottom - kTop - 1> kRows = {
    "",
    "  The printed output may be",
    "  sorted by the following:",
    "",
    "  \"N\" - By last name, first",
    "        name.",
    "  \"C\" - By employee number.",
    "",
    "  Enter your choice now:",
    "",
    "        (N or C  only)",
    "",
    "        <Esc> to Abort",
};

void DrawBox(std::uint8_t attr) {
  const std::string horizontal(kInner, '\xCD');
  screen::WriteAt(kLeft, kTop, "\xC9" + horizontal + "\xBB", attr);
  for (std::size_t index = 0; index < kRows.size(); ++index) {
    std::string text = kRows[index];
    text.resize(kInner, ' ');
    screen::WriteAt(kLeft, kTop + 1 + static_cast<int>(index), "\xBA" + text + "\xBA", attr);
  }
  screen::WriteAt(kLeft, kBottom, "\xC8" + horizontal + "\xBC", attr);
}

}  // namespace

char ChooseOrder() {
  const std::uint8_t attr = Colors().Help();
  screen::OpenWindow(kLeft, kTop, kRight, kBottom, false, true, true, attr, attr, attr, "");
  DrawBox(attr);
  char answer = 0;
  while (answer == 0) {
    const platform::Key key = screen::ReadKey();
    char letter = static_cast<char>(key.ch);
    if (key.scan == platform::kScanEsc) letter = 'X';
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter == 'C' || letter == 'N' || letter == 'X') {
      answer = letter;
    } else {
      platform::Bell();
    }
  }
  screen::EraseTopWindow();
  return answer;
}

}  // namespace common
