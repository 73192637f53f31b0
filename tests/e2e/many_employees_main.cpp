// many_employees: replaces a company's employee files (W.DAT, W.IXC, W.IXN)
// with N employees cycled from the demo's, for end-to-end tests on a
// company of realistic size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"

int main(int argc, char** argv) {
  const int count = argc == 3 ? std::atoi(argv[2]) : 0;
  if (count < 1) {
    std::fprintf(stderr, "usage: many_employees WORKFILE COUNT\n");
    return 2;
  }
  store::InitStore();
  if (!payroll::WriteEmployeeFiles(argv[1], payroll::ManyDemoEmployees(count))) {
    std::fprintf(stderr, "many_employees: cannot write the employee files of %s\n", argv[1]);
    return 1;
  }
  return 0;
}
