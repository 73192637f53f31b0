// The pop-up calculator: an accumulator, a pending operator and the number
// being typed, in a framed window that the arrow keys slide sideways.
#include "common/screen/calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/screen/text.h"
#include "common/screen/window.h"
#include "platform/console.h"

namespace screen {

namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 5;
constexpr int kTop = 6;
constexpr std::size_t kMaxDigits = 14;

int& WindowLeft() {
  static int left = 50;
  return left;
}

std::string FormatNumber(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  if (std::string(text) == "-0") return "0";
  return text;
}

struct Calculation {
  double accumulator = 0;
  char pending = 0;     // + - * / waiting for its right operand
  std::string entry;    // the number being typed
  bool error = false;

  double Displayed() const { return entry.empty() ? accumulator : std::strtod(entry.c_str(), nullptr); }

  // Applies the pending operator to the typed number, if any.
  void Apply() {
    if (entry.empty()) return;
    const double operand = std::strtod(entry.c_str(), nullptr);
    entry.clear();
    switch (pending) {
      case '+': accumulator += operand; break;
      case '-': accumulator -= operand; break;
      case '*': accumulator *= operand; break;
      case '/':
        if (operand == 0) {
          error = true;
          return;
        }
        accumulator /= operand;
        break;
      default: accumulator = operand; break;
    }
    if (!std::isfinite(accumulator)) error = true;
  }

  void Clear() { *this = Calculation{}; }
};

void DrawCalculator(int left, const Calculation& calc, const CalculatorColors& colors) {
  std::string shown = calc.error ? "Error" : (calc.entry.empty() ? FormatNumber(calc.accumulator) : calc.entry);
  const int display_width = kWidth - 4;
  if (static_cast<int>(shown.size()) > display_width - 2) shown = FormatNumber(calc.Displayed());
  std::string line(static_cast<std::size_t>(display_width), ' ');
  line[0] = calc.pending == 0 ? ' ' : calc.pending;
  const std::size_t start = line.size() - std::min(shown.size(), line.size() - 2);
  line.replace(start, line.size() - start, shown.substr(0, line.size() - start));
  WriteAt(left + 2, kTop + 1, line, colors.display);
  WriteAt(left + 2, kTop + 2, "+-*/= C clear \x1B\x1A move", colors.window);
  WriteAt(left + 2, kTop + 3, "F10 take  Esc quit   ", colors.window);
}

bool OpenAt(int left, const CalculatorColors& colors) {
  return OpenWindow(left, kTop, left + kWidth - 1, kTop + kHeight - 1, true, true, true,
                    colors.window, colors.frame, colors.frame, " Calculator ");
}

}  // namespace

CalculatorResult PopUpCalculator(const CalculatorColors& colors) {
  CalculatorResult result;
  int& left = WindowLeft();
  left = std::clamp(left, 1, platform::kColumns - kWidth + 1);
  if (!OpenAt(left, colors)) return result;
  HideCursor();
  Calculation calc;
  for (;;) {
    DrawCalculator(left, calc, colors);
    const platform::Key key = ReadKey();
    if (key.scan == platform::kScanEsc) break;
    if (key.scan == platform::kScanF10) {
      if (calc.error) {
        platform::Bell();
        continue;
      }
      result.value = calc.Displayed();
      result.taken = true;
      break;
    }
    if (key.scan == platform::kScanLeft || key.scan == platform::kScanRight) {
      const int moved = std::clamp(left + (key.scan == platform::kScanLeft ? -1 : 1), 1,
                                   platform::kColumns - kWidth + 1);
      if (moved != left) {
        EraseTopWindow();
        left = moved;
        OpenAt(left, colors);
      }
      continue;
    }
    if (key.scan == platform::kScanDel) {
      calc.Clear();
      continue;
    }
    if (key.scan == platform::kScanBackspace) {
      if (!calc.entry.empty()) calc.entry.pop_back();
      continue;
    }
    const char ch = static_cast<char>(key.ch);
    if (key.scan == platform::kScanEnter || ch == '=') {
      if (!calc.error) {
        calc.Apply();
        calc.pending = 0;
      }
      continue;
    }
    if (ch == 'C' || ch == 'c') {
      calc.Clear();
      continue;
    }
    if (calc.error) {
      if ((ch >= '0' && ch <= '9') || ch == '.') {
        calc.Clear();
      } else {
        platform::Bell();
        continue;
      }
    }
    if (ch >= '0' && ch <= '9') {
      if (calc.entry.size() < kMaxDigits) calc.entry += ch;
    } else if (ch == '.') {
      if (calc.entry.find('.') == std::string::npos && calc.entry.size() < kMaxDigits) {
        calc.entry += calc.entry.empty() ? "0." : ".";
      }
    } else if (ch == '+' || ch == '-' || ch == '*' || ch == '/') {
      calc.Apply();
      if (!calc.error) calc.pending = ch;
    } else {
      platform::Bell();
    }
  }
  EraseTopWindow();
  return result;
}

}  // namespace screen
