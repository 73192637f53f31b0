// The batch backend: for command-line tools that run without a terminal.
#include <iostream>
#include <string>

#include "platform/console.h"

namespace platform {
namespace {

class BatchBackend : public Backend {
 public:
  void Present(const Screen&) override {}
  // Whatever waits for a key (the store's error box) is shown on standard
  // error as text and answered at once, so a script never hangs.
  Key ReadKey(const Screen& screen) override {
    for (int row = 1; row <= kRows; ++row) {
      std::string text = screen.RowText(row);
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      text.erase(text.find_last_not_of(' ') + 1);
      std::cerr << Cp437ToUtf8(text) << "\n";
    }
    return kKeyEnter;
  }
  bool KeyWaiting() override { return false; }
  void PlaySound(const Sound&) override {}
  void Delay(int) override {}
  char DisplayKind() const override { return 'M'; }
  void Suspend() override {}
  void Resume() override {}
};

}  // namespace

std::unique_ptr<Backend> MakeBatchBackend() { return std::make_unique<BatchBackend>(); }

}  // namespace platform
