#include "kfiles/company_hold.h"

#include <optional>

#include "payroll_data/guarded_pass.h"
#include "payroll_data/marker_file.h"
#include "platform/files.h"
#include "platform/os.h"

// The company guard (lock, refusal, damage check) is shared by every batch
// form; until it is part of the tree, the refusal of an interrupted pass is
// made here and no lock is taken.
#if __has_include("payroll_data/company_guard.h")
#include "payroll_data/company_guard.h"
#define KFILES_HAVE_COMPANY_GUARD 1
#else
#define KFILES_HAVE_COMPANY_GUARD 0
#endif

namespace kfiles {

struct CompanyHold::State {
#if KFILES_HAVE_COMPANY_GUARD
  std::optional<payroll::CompanyGuard> guard;
#endif
};

CompanyHold::CompanyHold() : state_(std::make_unique<State>()) {}
CompanyHold::~CompanyHold() = default;

std::string InterruptedLine(std::string_view work_file) {
  return "the last Prepare or Add & post of " + std::string(work_file) +
         " was interrupted: start KELBWORK to put it back";
}

std::string CompanyHold::Take(std::string_view work_file, HoldKind kind) {
#if KFILES_HAVE_COMPANY_GUARD
  state_->guard.emplace(payroll::GuardCompany(work_file, kind == HoldKind::kWrite
                                                             ? payroll::CompanyAccess::kWrite
                                                             : payroll::CompanyAccess::kRead));
  return state_->guard->problem;
#else
  (void)kind;
  const std::string marker =
      platform::ResolveName(payroll::MarkerFileName(work_file, payroll::kPassMarkerExtension));
  if (platform::PathExists(marker)) return InterruptedLine(work_file);
  return std::string();
#endif
}

}  // namespace kfiles
