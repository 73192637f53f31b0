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

// A damaged file makes the store show its error box and wait for a key.
// There is no terminal here: the box goes to standard error as text and the
// key is answered at once.
class BatchBackend : public platform::Backend {
 public:
  void Present(const platform::Screen&) override {}
  platform::Key ReadKey(const platform::Screen& screen) override {
    for (int row = 1; row <= platform::kRows; ++row) {
      std::string text = screen.RowText(row);
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      text.erase(text.find_last_not_of(' ') + 1);
      std::cerr << platform::Cp437ToUtf8(text) << "\n";
    }
    return platform::kKeyEnter;
  }
  bool KeyWaiting() override { return false; }
  void PlaySound(const platform::Sound&) override {}
  void Delay(int) override {}
  char DisplayKind() const override { return 'M'; }
  void Suspend() override {}
  void Resume() override {}
};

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
  platform::InstallBackend(std::make_unique<BatchBackend>());
  store::InitStore();
  store::StoreErrorHook = ExitAfterFatal;
  return payroll::RunPaycalc(*options, std::cout, std::cerr);
}
