// The pop-up calculator offered by F3 in amount fields: a small framed
// window over the screen, restored when it closes.
#ifndef COMMON_SCREEN_CALCULATOR_H_
#define COMMON_SCREEN_CALCULATOR_H_

#include <cstdint>

namespace screen {

struct CalculatorResult {
  double value = 0;    // the displayed number when taken
  bool taken = false;  // true when closed with F10
};

// The calculator's attributes: window text, frame and title, the number line.
struct CalculatorColors {
  std::uint8_t window = 7;
  std::uint8_t frame = 15;
  std::uint8_t display = 112;
};

// Runs the calculator until F10 or Esc. Keys: digits and "."; + - * /;
// "=" or Enter shows the result; Backspace takes back a digit; C or Del
// clears; Left and Right move the window one column (the position is kept
// for the next call). F10 hands back the displayed number (refused with the
// bell while the display shows "Error", e.g. after a division by zero); Esc
// closes without a number. The screen under the window is restored.
CalculatorResult PopUpCalculator(const CalculatorColors& colors = {});

}  // namespace screen

#endif  // COMMON_SCREEN_CALCULATOR_H_
