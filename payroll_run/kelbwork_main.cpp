// KELBWORK, the payroll run module. KELB3 starts it with the launch code as
// its one parameter; started any other way it says so and ends without
// touching the terminal.
#include <iostream>
#include <memory>

#include "common/launch_code.h"
#include "payroll_run/kelbwork.h"
#include "platform/console.h"
#include "platform/os.h"
#include "platform/terminal_type.h"

int main(int argc, char** argv) {
  if (!common::IsLaunchCode(argc, argv)) {
    std::cout << common::kLaunchRefusalLine << '\n';
    return 0;
  }
  if (!platform::EnterSystemDirectory()) {
    std::cerr << "KELBWORK: cannot enter the folder of the system's files (KELB3_HOME, else the "
                 "programs' folder).\n";
    return 1;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "KELBWORK: " << platform::TerminalProblem()
              << "; run it in a terminal such as xterm, of at least 80 x 25.\n";
    return 1;
  }
  platform::InstallBackend(std::move(terminal));
  const int exit_code = payroll_run::RunPayrollModule();
  platform::RestoreTerminal();
  return exit_code;
}
