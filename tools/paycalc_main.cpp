// paycalc [--federal DIR] WORKFILE [CODE]: prints the pay calculation of a
// company's employees without writing anything (see tools/paycalc.h).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/store/fatal.h"
#include "common/store/store.h"
#include "payroll_data/company_guard.h"
#include "platform/console.h"
#include "platform/os.h"
#include "tools/paycalc.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::optional<payroll::PaycalcOptions> options =
      payroll::ParsePaycalcArgs(args, platform::ProgramDirectory());
  if (!options) {
    std::cerr << payroll::kPaycalcUsageText;
    return payroll::kPaycalcUsage;
  }
  // Nothing is written, but a half-posted, damaged or busy company would
  // give figures that are not the company's.
  const payroll::CompanyGuard guard =
      payroll::GuardCompany(options->work_file, payroll::CompanyAccess::kRead);
  if (!guard.ok()) {
    std::cerr << "paycalc: " << guard.problem << '\n';
    return payroll::kPaycalcRefused;
  }
  platform::InstallBackend(platform::MakeBatchBackend());
  store::InitStore();
  // A run that died must not look sound.
  store::UseBatchFatalReport("paycalc", payroll::kPaycalcFatal);
  return payroll::RunPaycalc(*options, std::cout, std::cerr);
}
