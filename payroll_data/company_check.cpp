#include "payroll_data/company_check.h"

#include "common/colors.h"
#include "common/help_boxes.h"
#include "common/screen/text.h"
#include "common/workfile.h"
#include "payroll_data/tax_tables.h"
#include "platform/console.h"

namespace payroll {

namespace {

constexpr int kTitleColumn = 10;
constexpr int kTitleRow = 7;
constexpr int kReportColumn = 13;
constexpr int kMissingFilesBox = 12;

enum class Loader { kNone, kFederal, kEmployer };

struct CheckedFile {
  const char* present;  // its line when found
  const char* missing;  // its line when not
  int row;
  Loader loader;
};

// In the order the files have to be created.
constexpr CheckedFile kFederal{"Federal tax tables file. - OK ",
                               "Federal tax tables file. - MISSING ", 12, Loader::kFederal};
constexpr CheckedFile kState{"State tax tables file. - OK ", "State tax tables file. - MISSING ",
                             13, Loader::kNone};
constexpr CheckedFile kLocal{"Local tax tables file. - OK ", "Local tax tables file. - MISSING ",
                             14, Loader::kNone};
constexpr CheckedFile kEmployer{"Employer data file. - OK ", "Employer data file. - MISSING ", 15,
                                Loader::kEmployer};
constexpr CheckedFile kEmployees{"Employee data file. - OK ", "Employee data file. - MISSING ", 16,
                                 Loader::kNone};

void WarningChirp() {
  // Four steps of 30 ms: as long as a terminal's bell needs to ring apart
  // from the next chirp's (platform::BellPacer).
  for (int step = 0; step < 4; ++step) platform::Tone(kChirpStartHz + step * 400, 30);
}

bool Load(Loader loader, const std::string& name, const CompanyCheckLoads& loads) {
  switch (loader) {
    case Loader::kFederal:
      return loads.federal == nullptr || LoadFederalTable(name, *loads.federal);
    case Loader::kEmployer:
      return loads.employer == nullptr || LoadEmployerRecord(name, *loads.employer);
    case Loader::kNone:
      return true;
  }
  return true;
}

// Tests one file, loads its record when asked to, and writes its report
// line. True when the file is there (and, if loaded, was readable).
bool CheckFile(const CheckedFile& file, const std::string& name, const CompanyCheckLoads& loads) {
  // A table that exists but cannot be opened or holds no record would leave
  // the payroll run calculating with an empty table: it has to be made
  // again, so it is reported like a missing one.
  const bool is_there = common::SystemFileExists(name) && Load(file.loader, name, loads);
  if (!is_there) WarningChirp();
  screen::WriteAt(kReportColumn, file.row, is_there ? file.present : file.missing,
                  common::Colors().Regular());
  return is_there;
}

}  // namespace

std::string FederalTableName(const std::string& federal_directory) {
  return federal_directory + kFederalTableFile;
}

bool CheckCompanyFiles(std::string_view work_file, const std::string& federal_directory,
                       const CompanyCheckLoads& loads) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::string company(work_file);
  // The title, then the rule about the order of creation.
  screen::WriteAt(kTitleColumn, kTitleRow, "Checking your files for " + company + " company",
                  regular);
  screen::WriteAt(kTitleColumn, 9, "The files if missing must be created", regular);
  screen::WriteAt(kTitleColumn, 10, "in the following order:", regular);

  // Every file is checked even after one is missing, so the operator sees
  // the whole list.
  bool all_there = true;
  all_there &= CheckFile(kFederal, FederalTableName(federal_directory), loads);
  all_there &= CheckFile(kState, company + ".STX", loads);
  all_there &= CheckFile(kLocal, company + ".LTX", loads);
  all_there &= CheckFile(kEmployer, company + ".EMR", loads);
  all_there &= CheckFile(kEmployees, company + ".DAT", loads);

  if (!all_there) common::ShowHelpBox(kMissingFilesBox);
  platform::ClearScreen(screen::TextAttr());
  return all_there;
}

}  // namespace payroll
