// paycalc [--federal DIR] WORKFILE [CODE]: prints the pay calculation of a
// company's employees without writing anything (see tools/paycalc.h).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "platform/console.h"
#include "platform/os.h"
#include "tools/paycalc.h"

namespace {

// The store would end with status 0; a run that died must not look sound.
void ExitAfterFatal() {
  std::cout.flush();
  std::cerr << "paycalc: fatal store error " << store::StoreErrorCode
            << " (details in RECSTORE.ERR)\n";
  std::exit(payroll::kPaycalcFatal);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::optional<payroll::PaycalcOptions> options =
      payroll::ParsePaycalcArgs(args, platform::ProgramDirectory());
  if (!options) {
    std::cerr << payroll::kPaycalcUsageText;
    return payroll::kPaycalcUsage;
  }
  platform::InstallBackend(platform::MakeBatchBackend());
  store::InitStore();
  store::StoreErrorHook = ExitAfterFatal;
  return payroll::RunPaycalc(*options, std::cout, std::cerr);
}
