// Reading and writing the single-record files the editors keep (the tax
// tables and the employer record), and the editors' messages on row 25.
// A save writes a whole new file under a temporary name beside the old one
// and renames it into place, so a save is all or nothing.
#ifndef DATA_EDIT_RECORD_IO_H_
#define DATA_EDIT_RECORD_IO_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace data_edit {

enum class LoadResult {
  kLoaded,      // record 1 read
  kNew,         // no file, or a file without record 1: the record is zeros
  kCannotOpen,  // the file is there but cannot be opened
};

// Reads record 1 of the file into `record` (resized to record_length). A
// file of another record length or a damaged one is fatal (store).
LoadResult LoadSingleRecord(const std::string& name, int record_length,
                            std::vector<std::uint8_t>& record);

// Writes `record` as the only record of a new file that replaces `name`.
// False, with the old file untouched, when it cannot be written.
bool SaveSingleRecord(const std::string& name, const std::vector<std::uint8_t>& record);

// A path beside the resolved `name` for a new file that will replace it;
// the file is created empty. Empty when none can be made.
std::string MakeTemporaryBeside(const std::string& resolved_name);

// The error tone, `text` at column 2 of row 25, one key, the row cleared.
void TellOperator(std::string_view text);

}  // namespace data_edit

#endif  // DATA_EDIT_RECORD_IO_H_
