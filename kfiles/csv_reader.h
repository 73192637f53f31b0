// A CSV reader for files a spreadsheet or time clock writes: RFC 4180
// (commas, fields in double quotes with "" for a quote, CR LF or LF line
// ends), a UTF-8 byte-order mark at the start ignored, blank lines skipped.
#ifndef KFILES_CSV_READER_H_
#define KFILES_CSV_READER_H_

#include <string>
#include <string_view>
#include <vector>

namespace kfiles {

struct CsvRow {
  int line = 0;  // the line of the file the row starts on, from 1
  std::vector<std::string> cells;
};

// The rows of `text`, or false with `error` ("line 7: a quoted field is not
// closed") for text that is not CSV.
bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error);

}  // namespace kfiles

#endif  // KFILES_CSV_READER_H_
