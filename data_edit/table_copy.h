// Tax -> "Copy state" and "cOpy Local": copies an existing company's state
// or local tax table file under a new company's name, keeping its date and
// time. Refusals and failures are told by the bell; a copy made is named on
// row 24. The copy is made
// under a temporary name beside the target and renamed into place, so a
// failure leaves no partial file and an old target as it was.
#ifndef DATA_EDIT_TABLE_COPY_H_
#define DATA_EDIT_TABLE_COPY_H_

#include <optional>
#include <string>
#include <string_view>

namespace data_edit {

// The longest base name the copy takes (drive, directory and name).
inline constexpr std::size_t kCopyNameMaxLength = 40;

inline constexpr char kNewNamePrompt[] =
    "Enter NEW file name or Esc to abort: >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
inline constexpr char kOverwriteQuestion[] = "File exists - overwrite? (Y/N)";

// The source is picked with the work-file dialog and mask, the new name
// typed; the extension is kept. The work-file name and KELB3.FIL stay as
// they were. Row 24 is cleared at the end, then names the copy made.
void CopyStateTables();
void CopyLocalTables();
// Both, for a mask ("*.STX") and its extension (".STX").
void CopyTables(std::string_view mask, std::string_view extension);

// The line left on row 24 after a copy: "Copied OLDCO.STX to " and the
// copy's full name, its start cut off to fit 79 columns.
inline constexpr std::size_t kCopiedLineWidth = 79;
std::string CopiedLine(const std::string& source, const std::string& copy);

// Cleans a typed new name: blanks and control characters removed at both
// ends, cut to 40, cut before its first ".", the characters never allowed in
// a name removed.
std::string CleanNewFileName(std::string_view typed);

// The new-name field on row 24: nullopt when left with Esc (the copy is
// abandoned); otherwise the cleaned name, shown again in the field.
std::optional<std::string> NewFileName();

// Whether two system file names name the same file (device and inode).
// error: 0 none; 1 the source does not exist; 2 the copy's attributes
// cannot be read for another reason than its absence.
struct SameFileResult {
  bool same = false;
  int error = 0;
};
SameFileResult SameFile(const std::string& source, const std::string& copy);

// Copies source to copy, replacing it, with the source's date and time.
// 0 copied; 1 the source cannot be opened; 2 the copy cannot be created (or
// put in place); 3 a read failed; 4 a write failed or wrote less than was
// read; 5 the source's date and time cannot be read; 6 they cannot be given
// to the copy; 7 the copy cannot be closed. On any failure the temporary
// file is removed and an existing copy is left untouched.
int CopyFile(const std::string& source, const std::string& copy);

}  // namespace data_edit

#endif  // DATA_EDIT_TABLE_COPY_H_
