#include "data_edit/file_check.h"

#include "common/colors.h"
#include "common/help_boxes.h"
#include "common/screen/text.h"
#include "common/workfile.h"
#include "payroll_data/tax_tables.h"
#include "platform/console.h"

namespace data_edit {
namespace {

constexpr int kTitleColumn = 10;
constexpr int kReportColumn = 13;
constexpr int kMissingFilesBox = 12;
constexpr int kChirpStartHz = 800;

struct CheckedFile {
  const char* present;
  const char* missing;
  int row;
};

// A short rising sweep, one per missing file.
void WarningChirp() {
  for (int step = 0; step < 4; ++step) platform::Tone(kChirpStartHz + step * 400, 15);
}

bool CheckFile(const CheckedFile& file, const std::string& name) {
  const bool is_there = FileIsThere(name);
  if (!is_there) WarningChirp();
  screen::WriteAt(kReportColumn, file.row, is_there ? file.present : file.missing,
                  common::Colors().Regular());
  return is_there;
}

}  // namespace

std::string FederalTableName(const std::string& federal_directory) {
  return federal_directory + payroll::kFederalTableFile;
}

bool FileIsThere(const std::string& system_name) { return common::SystemFileExists(system_name); }

bool CheckEditFiles(std::string_view work_file, const std::string& federal_directory) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::string company(work_file);
  screen::WriteAt(kTitleColumn, 7, "Checking your files for " + company + " company", regular);
  screen::WriteAt(kTitleColumn, 9, "The files if missing must be created", regular);
  screen::WriteAt(kTitleColumn, 10, "in the following order:", regular);

  // Every file is reported, so the operator sees the whole list.
  bool all_there = true;
  all_there &= CheckFile({"Federal tax tables file. - OK ", "Federal tax tables file. - MISSING ", 12},
                         FederalTableName(federal_directory));
  all_there &= CheckFile({"State tax tables file. - OK ", "State tax tables file. - MISSING ", 13},
                         company + ".STX");
  all_there &= CheckFile({"Local tax tables file. - OK ", "Local tax tables file. - MISSING ", 14},
                         company + ".LTX");
  all_there &= CheckFile({"Employer data file. - OK ", "Employer data file. - MISSING ", 15},
                         company + ".EMR");
  all_there &= CheckFile({"Employee data file. - OK ", "Employee data file. - MISSING ", 16},
                         company + ".DAT");

  if (!all_there) common::ShowHelpBox(kMissingFilesBox);
  platform::ClearScreen(screen::TextAttr());
  return all_there;
}

}  // namespace data_edit
