// make_demo: writes the demo company into a folder so the system can be
// tried at once: W.EMR, W.STX, W.LTX, W.DAT, W.IXC, W.IXN, W.DA2, W.EM2
// (W = DIR/NAME, NAME "DEMO" unless given) and the shared federal tables
// KELB3.FTX and KELB3.FT2 in DIR.
// Existing files are never overwritten: the run stops before writing
// anything when one of them is already there.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make_demo DIR [NAME]\n"
               "Writes the demo company NAME (default DEMO) and the federal tables\n"
               "KELB3.FTX and KELB3.FT2 into DIR, which is created when missing.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Usage();
  const std::filesystem::path dir = argv[1];
  const std::string name = argc == 3 ? argv[2] : "DEMO";
  if (name.empty() || name.find_first_of("/\\.:") != std::string::npos) {
    std::fprintf(stderr, "make_demo: NAME must be a plain file name without extension\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "make_demo: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }

  const std::string work_file = (dir / name).string();
  const std::string federal = (dir / payroll::kFederalTableFile).string();
  std::vector<std::string> existing;
  for (const std::string& file :
       {federal, (dir / payroll::kFederalCompanionFile).string(), work_file + ".EMR",
        work_file + ".STX", work_file + ".LTX", work_file + ".DAT", work_file + ".IXC",
        work_file + ".IXN", payroll::EmployeeCompanionName(work_file),
        payroll::EmployerCompanionName(work_file)}) {
    if (std::filesystem::exists(file)) existing.push_back(file);
  }
  if (!existing.empty()) {
    for (const std::string& file : existing) {
      std::fprintf(stderr, "make_demo: %s already exists\n", file.c_str());
    }
    std::fprintf(stderr, "make_demo: nothing written\n");
    return 1;
  }

  store::InitStore();
  std::string reason;
  if (!payroll::MakeDemoCompany(work_file, federal, reason)) {
    std::fprintf(stderr, "make_demo: %s\n", reason.c_str());
    return 1;
  }
  std::printf("Demo company %s written (work-file name %s) with %s\n", work_file.c_str(),
              name.c_str(), federal.c_str());
  return 0;
}
