// KFILES, the files module. Its batch forms run without the launch code
// (--import-hours, --ach, --efw2, --help); KELB3's launch code shows which
// there are; any other start says it must be called by KELB3 and ends.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/launch_code.h"
#include "common/store/fatal.h"
#include "common/store/store.h"
#include "kfiles/kfiles.h"
#include "payroll_data/tax_tables.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // Names typed relative to the shell's folder stay so after entering the
  // system's folder.
  const std::string typed_in = platform::CurrentDirectory();
  if (!platform::EnterHomeDirectory()) {
    std::cerr << "KFILES: cannot enter the folder KELB3_HOME names.\n";
    return 1;
  }
  store::InitStore();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (kfiles::IsBatchCommand(args)) {
    store::UseBatchFatalReport("KFILES");
    common::ReadWorkingDate();
    return kfiles::RunBatch(args, typed_in,
                            platform::ProgramDirectory() + payroll::kFederalTableFile,
                            common::WorkingDate(), std::cout, std::cerr);
  }
  if (!common::IsLaunchCode(argc, argv)) {
    std::cout << common::kLaunchRefusalLine << '\n';
    return 0;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "KFILES: no usable terminal; run it in a terminal of at least 80 x 25.\n";
    return 1;
  }
  platform::InstallBackend(std::move(terminal));
  const int exit_code = kfiles::RunScreen();
  platform::RestoreTerminal();
  return exit_code;
}
