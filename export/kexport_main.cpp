// KEXPORT, the export module. KELB3 starts it with the launch code as its one
// parameter; `KEXPORT --csv W DIR` and `KEXPORT --sqlite W FILE` run without
// a screen for scheduled jobs. Started any other way it says so and ends.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/launch_code.h"
#include "common/store/fatal.h"
#include "export/kexport.h"
#include "payroll_data/company_guard.h"
#include "platform/console.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  if (!platform::EnterHomeDirectory()) {
    std::cerr << "KEXPORT: cannot enter the folder KELB3_HOME names.\n";
    return 1;
  }
  if (kexport::IsBatchCommand(argc, argv)) {
    store::UseBatchFatalReport("KEXPORT");
    // An export must never read a half-posted or damaged company, nor one a
    // pass is writing; a usage error is RunBatch's to report.
    std::optional<payroll::CompanyGuard> guard;
    if (argc == 4 && argv[2][0] != '\0') {
      guard = payroll::GuardCompany(argv[2], payroll::CompanyAccess::kRead);
      if (!guard->ok()) {
        std::cerr << "KEXPORT: " << guard->problem << '\n';
        return 1;
      }
    }
    return kexport::RunBatch(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
  }
  if (!common::IsLaunchCode(argc, argv)) {
    std::cout << common::kLaunchRefusalLine << '\n';
    return 0;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "KEXPORT: no usable terminal; run it in a terminal of at least 80 x 25.\n";
    return 1;
  }
  platform::InstallBackend(std::move(terminal));
  const int exit_code = kexport::RunExportModule();
  platform::RestoreTerminal();
  return exit_code;
}
