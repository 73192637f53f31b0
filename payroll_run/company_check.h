// The company file check the payroll run module runs at start-up and after
// each change of work file: it reports the five files a payroll needs, one
// line each, and loads the two records kept for the whole run (the federal
// table and the employer record). Shows help box 12 when a file is missing.
#ifndef PAYROLL_RUN_COMPANY_CHECK_H_
#define PAYROLL_RUN_COMPANY_CHECK_H_

#include <string>
#include <string_view>

#include "payroll_data/records.h"

namespace payroll_run {

// The company's tables and employer record as the module holds them in
// memory. All zero (empty texts, zero amounts) until loaded.
//   federal, employer: loaded by CheckCompanyFiles and kept for the run; a
//     file that is missing leaves what an earlier check loaded.
//   state, local: read by CompanyFileCommand each time it opens the files.
struct CompanyRecords {
  payroll::FederalTaxTable federal{};
  payroll::EmployerRecord employer{};
  payroll::StateTaxTable state{};
  payroll::LocalTaxTable local{};
};

// The warning chirp is a short rising sweep of tones starting at this
// frequency; one chirp per missing file.
constexpr int kChirpStartHz = 800;
void WarningChirp();

// Checks, in the order they must be created, federal_directory +
// "KELB3.FTX", W + ".STX", W + ".LTX", W + ".EMR" and W + ".DAT" (W the
// work-file name with its own drive and directory), writing an OK or
// MISSING line for each on rows 12 to 16 (a chirp per missing file). The
// federal table and the employer record are loaded into `records` as their
// files are found; one that cannot be read (no record 1) counts as missing.
// When a file is missing, shows help box 12 and waits for its key. Leaves
// the screen cleared. True when all five files are there.
// A federal or employer file of another record length is fatal (store).
bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records,
                       const std::string& federal_directory);
// The same with the federal table looked up in the program's directory.
bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records);

}  // namespace payroll_run

#endif  // PAYROLL_RUN_COMPANY_CHECK_H_
