// The company file check the payroll run and data edit modules run at
// start-up and after each change of work file: one report line for each of
// the five files a payroll needs, in the order they have to be made, a chirp
// per missing one and help box 12 when any is missing. The payroll run also
// loads the two records it keeps for the whole run as their files are found.
#ifndef PAYROLL_DATA_COMPANY_CHECK_H_
#define PAYROLL_DATA_COMPANY_CHECK_H_

#include <string>
#include <string_view>

#include "payroll_data/records.h"

namespace payroll {

// The federal table's full name: federal_directory + "KELB3.FTX".
std::string FederalTableName(const std::string& federal_directory);

// The warning chirp is a short rising sweep of tones starting at this
// frequency; one chirp per missing file.
constexpr int kChirpStartHz = 800;

// Where the check loads record 1 of the federal table and of the employer
// file; a null pointer leaves that file only tested for. A file to be loaded
// that cannot be read (no record 1) counts as missing, and a missing one
// leaves its record as it was.
struct CompanyCheckLoads {
  FederalTaxTable* federal = nullptr;
  EmployerRecord* employer = nullptr;
};

// Writes "Checking your files for W company" and the rule about the order
// of creation, then checks federal_directory + "KELB3.FTX", W + ".STX",
// W + ".LTX", W + ".EMR" and W + ".DAT" (W the work-file name with its own
// drive and directory), writing an OK or MISSING line for each on rows 12
// to 16. When a file is missing, shows help box 12 and waits for its key.
// Leaves the screen cleared. True when all five files are there.
// A loaded file of another record length is fatal (store).
bool CheckCompanyFiles(std::string_view work_file, const std::string& federal_directory,
                       const CompanyCheckLoads& loads = {});

}  // namespace payroll

#endif  // PAYROLL_DATA_COMPANY_CHECK_H_
