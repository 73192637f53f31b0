// COLORSET, the colour setup program. Takes no parameters and needs no
// launch code; writes COLORS.INF in the current directory (the folder
// KELB3_HOME names, when set).
#include <iostream>
#include <memory>

#include "colour_setup/colorset.h"
#include "platform/console.h"
#include "platform/os.h"

int main() {
  if (!platform::EnterSystemDirectory()) {
    std::cerr << "COLORSET: cannot enter the folder of the system's files (KELB3_HOME, else the "
                 "programs' folder).\n";
    return 1;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "COLORSET: no usable terminal; run it in a terminal of at least 80 x 25.\n";
    return 1;
  }
  platform::InstallBackend(std::move(terminal));
  const colour_setup::Outcome outcome = colour_setup::RunColorSetup();
  platform::RestoreTerminal();
  if (outcome == colour_setup::Outcome::kRefused) {
    std::cout << colour_setup::kMonochromeRefusal << '\n';
  }
  return 0;
}
