// How a KFILES batch form takes a company before it reads or changes it:
// the company lock (shared to read, exclusive to write, never waited for),
// a refusal while the pass marker says a Prepare, Add & post or hours
// import was interrupted (only KELBWORK puts the data back, on a screen),
// and the damage check where the company guard offers one.
#ifndef KFILES_COMPANY_HOLD_H_
#define KFILES_COMPANY_HOLD_H_

#include <memory>
#include <string>
#include <string_view>

namespace kfiles {

enum class HoldKind { kRead, kWrite };

// The company, held until this goes.
class CompanyHold {
 public:
  CompanyHold();
  ~CompanyHold();
  CompanyHold(const CompanyHold&) = delete;
  CompanyHold& operator=(const CompanyHold&) = delete;

  // Takes `work_file`: "" when held, else the one line that says why not
  // ("Company W is in use by another program", "the last Prepare or Add &
  // post of W was interrupted: start KELBWORK to put it back", damage).
  std::string Take(std::string_view work_file, HoldKind kind);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "the last Prepare or Add & post of W was interrupted: start KELBWORK to
// put it back"
std::string InterruptedLine(std::string_view work_file);

}  // namespace kfiles

#endif  // KFILES_COMPANY_HOLD_H_
