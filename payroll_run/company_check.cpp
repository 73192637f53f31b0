#include "payroll_run/company_check.h"

#include <filesystem>
#include <system_error>

#include "common/colors.h"
#include "common/screen/text.h"
#include "payroll_data/tax_tables.h"
#include "common/help_boxes.h"
#include "payroll_run/guarded_pass.h"
#include "platform/console.h"
#include "platform/os.h"

namespace payroll_run {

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

// A directory search for the name that finds an ordinary file (not a
// directory or a device).
bool IsOrdinaryFile(const std::string& system_name) {
  std::error_code error;
  return std::filesystem::is_regular_file(platform::ResolveName(system_name), error);
}

bool Load(Loader loader, const std::string& name, CompanyRecords& records) {
  switch (loader) {
    case Loader::kFederal:
      return payroll::LoadFederalTable(name, records.federal);
    case Loader::kEmployer:
      return payroll::LoadEmployerRecord(name, records.employer);
    case Loader::kNone:
      return true;
  }
  return true;
}

// Tests one file, loads its record when it has one to keep, and writes its
// report line. True when the file is there (and, if loaded, was readable).
bool CheckFile(const CheckedFile& file, const std::string& name, CompanyRecords& records) {
  const std::uint8_t regular = common::Colors().Regular();
  // A table that exists but cannot be opened or holds no record would leave
  // the module calculating with an empty table: it has to be made again, so
  // it is reported like a missing one.
  const bool is_there = IsOrdinaryFile(name) && Load(file.loader, name, records);
  if (!is_there) WarningChirp();
  screen::WriteAt(kReportColumn, file.row, is_there ? file.present : file.missing, regular);
  return is_there;
}

}  // namespace

void WarningChirp() {
  // Four steps of 30 ms: as long as a terminal's bell needs to ring apart
  // from the next chirp's (platform::BellPacer).
  for (int step = 0; step < 4; ++step) platform::Tone(kChirpStartHz + step * 400, 30);
}

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records,
                       const std::string& federal_directory) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::string company(work_file);
  // The data file is checked as it stands after an interrupted pass is put
  // back.
  RecoverInterruptedPass(company);

  // The title, then the rule about the order of creation.
  const std::string title = "Checking your files for " + company + " company";
  screen::WriteAt(kTitleColumn, kTitleRow, title, regular);
  screen::WriteAt(kTitleColumn, 9, "The files if missing must be created", regular);
  screen::WriteAt(kTitleColumn, 10, "in the following order:", regular);

  // Every file is checked even after one is missing, so the operator sees
  // the whole list.
  bool all_there = true;
  all_there &= CheckFile(kFederal, federal_directory + payroll::kFederalTableFile, records);
  all_there &= CheckFile(kState, company + ".STX", records);
  all_there &= CheckFile(kLocal, company + ".LTX", records);
  all_there &= CheckFile(kEmployer, company + ".EMR", records);
  all_there &= CheckFile(kEmployees, company + ".DAT", records);

  if (!all_there) common::ShowHelpBox(kMissingFilesBox);
  platform::ClearScreen(screen::TextAttr());
  return all_there;
}

bool CheckCompanyFiles(std::string_view work_file, CompanyRecords& records) {
  return CheckCompanyFiles(work_file, records, platform::ProgramDirectory());
}

}  // namespace payroll_run
