// screen_bench: what the screen kit costs per operation, on the test console
// (the terminal backend then sends only the cells that changed). A full
// redraw and the echo of one typed key must stay far below what an operator
// could notice (tens of milliseconds).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "platform/console.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsPer(int count, Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

}  // namespace

int main() {
  constexpr int kRounds = 2000;
  platform::UseTestBackend();

  // A full-screen redraw: 25 rows of 80 characters.
  const std::string row(80, '\xB0');
  auto start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (int r = 1; r <= platform::kRows; ++r) {
      screen::WriteAt(1, r, row, static_cast<std::uint8_t>(round & 0x7F));
    }
    platform::Present();
  }
  std::printf("full-screen redraw            %8.2f us\n", MicrosecondsPer(kRounds, start));

  // A framed window opened over the whole screen and erased again.
  start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    screen::OpenWindow(1, 1, 80, 25, true, true, true, 7, 15, 15, " Help ");
    screen::EraseTopWindow();
  }
  std::printf("window open + erase (80x25)   %8.2f us\n", MicrosecondsPer(kRounds, start));

  // Key echo: a 40-position text field edited with 40 typed keys and Enter.
  std::vector<platform::Key> keys;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < 40; ++i) keys.push_back(platform::KeyOf(static_cast<char>('A' + i % 26)));
    keys.push_back(platform::kKeyEnter);
  }
  platform::TestBackend& backend = platform::UseTestBackend(keys);
  start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    std::string value;
    int last_key = 0;
    int cursor = 0;
    screen::EditField('C', 1, 24, 25, 7, 112, last_key, cursor, value,
                      "Enter input file name or Esc to abort: >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
  }
  std::printf("key echo in an entry field    %8.2f us per key\n",
              MicrosecondsPer(kRounds * 41, start));
  return backend.keys_left() == 0 ? 0 : 1;
}
