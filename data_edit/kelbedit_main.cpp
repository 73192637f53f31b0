// KELBEDIT, the data edit module. KELB3 starts it with the launch code as
// its one parameter; started any other way it says so and ends without
// touching the terminal.
#include <iostream>
#include <memory>

#include "common/launch_code.h"
#include "data_edit/kelbedit.h"
#include "platform/console.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  if (!platform::EnterSystemDirectory()) {
    std::cerr << "KELBEDIT: cannot enter the folder of the system's files (KELB3_HOME, else the "
                 "programs' folder).\n";
    return 1;
  }
  if (!common::IsLaunchCode(argc, argv)) {
    std::cout << common::kLaunchRefusalLine << '\n';
    return 0;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "KELBEDIT: no usable terminal; run it in a terminal of at least 80 x 25.\n";
    return 0;
  }
  platform::InstallBackend(std::move(terminal));
  const int exit_code = data_edit::RunEditModule();
  platform::RestoreTerminal();
  return exit_code;
}
