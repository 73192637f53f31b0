// KREPORT, the reports module. KELB3 starts it with the launch code as its
// one parameter and it shows its menu; started with "--report ..." it writes
// one report to a file without a screen (batch form, no launch code); any
// other start says it must be called by KELB3 and ends.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/launch_code.h"
#include "common/store/store.h"
#include "payroll_data/tax_tables.h"
#include "platform/console.h"
#include "platform/os.h"
#include "reports/batch.h"
#include "reports/kreport.h"

int main(int argc, char** argv) {
  if (!platform::EnterHomeDirectory()) {
    std::cerr << "KREPORT: cannot enter the folder KELB3_HOME names.\n";
    return 1;
  }
  store::InitStore();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << reports::BatchUsage();
    return 0;
  }
  if (reports::IsBatchCommand(args)) {
    reports::BatchRequest request;
    std::string error;
    if (!reports::ParseBatch(args, request, error)) {
      std::cerr << "KREPORT: " << error << " (KREPORT --help shows the usage)\n";
      return 1;
    }
    // The names are the operator's, relative to where the command was typed.
    request.work_file = platform::CommandLineName(request.work_file);
    request.output = platform::CommandLineName(request.output);
    common::ReadWorkingDate();
    return reports::RunBatch(request, common::WorkingDate(),
                             platform::ProgramDirectory() + payroll::kFederalTableFile, std::cout,
                             std::cerr);
  }
  if (!common::IsLaunchCode(argc, argv)) {
    std::cout << common::kLaunchRefusalLine << '\n';
    return 0;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "KREPORT: no usable terminal; run it in a terminal of at least 80 x 25.\n";
    return 0;
  }
  platform::InstallBackend(std::move(terminal));
  const int exit_code = reports::RunReportModule();
  platform::RestoreTerminal();
  return exit_code;
}
