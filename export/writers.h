// The export files: three CSV files (RFC 4180: comma separated, CR LF record
// ends, a field quoted when it holds a comma, a double quote or a line end,
// with its quotes doubled; UTF-8; a header row) or one SQLite database with
// every table. Each file is written beside its destination under a temporary
// name and renamed into place only when complete.
#ifndef EXPORT_WRITERS_H_
#define EXPORT_WRITERS_H_

#include <string>
#include <string_view>
#include <vector>

#include "export/tables.h"

namespace kexport {

inline constexpr const char* kCsvFileNames[] = {"employees.csv", "period.csv", "totals.csv",
                                                "w4.csv"};

// One CSV field, quoted when it has to be.
std::string CsvField(std::string_view text);
// The table as CSV text: the header row, then one line per row.
std::string CsvText(const Table& table);

// The CSV files of `names` (kCsvFileNames) that already exist in `folder`.
std::vector<std::string> ExistingCsvFiles(const std::string& folder);

// Writes employees.csv, period.csv and totals.csv into `folder` (created,
// with its parents, when missing), replacing files of those names. False
// with a one-line reason in `error`; a failure before the files are renamed
// into place leaves the old ones as they were.
bool WriteCsvFiles(const CompanyData& data, const std::string& folder, std::string& error);

// Writes the SQLite database `path` with the tables employees, period,
// totals, employer, federal_table, state_table and local_table: text as
// TEXT, integers as INTEGER, every real as REAL rounded to its kind's
// decimals. Every value goes in through a bound parameter. The folder is
// created when missing; an existing file is replaced whole. False with a
// reason in `error`, the old file (if any) untouched.
bool WriteSqliteFile(const CompanyData& data, const std::string& path, std::string& error);

// The seven tables in the order above.
std::vector<Table> AllTables(const CompanyData& data);

}  // namespace kexport

#endif  // EXPORT_WRITERS_H_
