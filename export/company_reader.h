// Reads a company's files for the export without ever writing them: plain
// read-only reads of the record store's data files, so a read-only company,
// a damaged file or a file in use elsewhere never gets its header rewritten
// and never stops the program through the store's fatal path.
#ifndef EXPORT_COMPANY_READER_H_
#define EXPORT_COMPANY_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "export/tables.h"

namespace kexport {

// Data file layout (as the record store writes it). Record n starts at byte
// n * record_length; record 0 is the header:
//   offset width  meaning
//        0     4  first free record, -1 when none
//        4     4  free record count
//        8     4  root page (0 in a data file)
//       12     2  record length, little-endian
// Bytes past the last whole record are ignored. A deleted record begins with
// the 4-byte number of the next free record (-1 at the end of the list). An
// employee record in use has Status 0, which a link that is a multiple of
// 65536 would also show, so the free list is walked as well.
enum class ReadOutcome { kOk, kMissing, kDamaged, kFailed };

struct RecordFile {
  ReadOutcome outcome = ReadOutcome::kFailed;
  std::string error;                       // why, when not kOk
  std::vector<std::vector<std::uint8_t>> records;  // records 1..n-1
  std::vector<bool> is_free;  // per record of `records`: on the free list
};

// Reads every record after the header of the data file at `path` (a path on
// this machine), checking the stored record length.
RecordFile ReadRecordFile(const std::string& path, int record_length);

// Reads the company W (a system name: W + ".DAT", ".EMR", ".STX", ".LTX")
// and the federal table at `federal_table_path` (a system name). The
// employee file must be readable; the other files may be missing (their
// tables then hold no row). A damaged file is an error. False with a
// one-line reason in `error`.
bool ReadCompany(const std::string& work_file, const std::string& federal_table_path,
                 CompanyData& data, std::string& error);

}  // namespace kexport

#endif  // EXPORT_COMPANY_READER_H_
