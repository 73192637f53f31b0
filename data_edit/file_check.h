// The edit module's company file check: which of the five files a payroll
// needs are there, one report line each in the order they have to be made,
// with help box 12 when one is missing. Run at start-up, after the work file
// changes and whenever a menu choice is refused for a missing file.
#ifndef DATA_EDIT_FILE_CHECK_H_
#define DATA_EDIT_FILE_CHECK_H_

#include <string>
#include <string_view>

namespace data_edit {

// The federal table's full name: federal_directory + "KELB3.FTX".
std::string FederalTableName(const std::string& federal_directory);

// True when the system file name names an ordinary file.
bool FileIsThere(const std::string& system_name);

// Writes "Checking your files for W company", the rule about the order of
// creation and an OK or MISSING line for each of federal_directory +
// "KELB3.FTX", W + ".STX", ".LTX", ".EMR" and ".DAT" on rows 12 to 16, with
// a rising chirp per missing file; then help box 12 when one is missing.
// Leaves the screen cleared. True when all five are there.
bool CheckEditFiles(std::string_view work_file, const std::string& federal_directory);

}  // namespace data_edit

#endif  // DATA_EDIT_FILE_CHECK_H_
