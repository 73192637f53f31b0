// The export files: three CSV files (RFC 4180: comma separated, CR LF record
// ends, a field quoted when it holds a comma, a double quote or a line end,
// with its quotes doubled; UTF-8; a header row) or one SQLite database with
// every table. A CSV text cell that a spreadsheet would take for a formula
// (=, +, -, @, tab or carriage return first) gets a leading apostrophe; the
// database keeps the text as stored. Every file is created readable by its
// owner only (0600). Each file is written beside its destination under a temporary
// name (the destination + "." + the writer's process id + "-" + six random
// characters) and renamed into place only when complete. The employee
// records stream from the company into the files: memory stays flat
// whatever the company's size.
#ifndef EXPORT_WRITERS_H_
#define EXPORT_WRITERS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export/tables.h"

namespace kexport {

inline constexpr const char* kCsvFileNames[] = {"employees.csv", "period.csv", "totals.csv"};

// One CSV field, quoted when it has to be.
std::string CsvField(std::string_view text);
void AppendCsvField(std::string& out, std::string_view text);
// The table as CSV text: the header row, then one line per row.
std::string CsvText(const Table& table);

// The CSV files of `names` (kCsvFileNames) that already exist in `folder`.
std::vector<std::string> ExistingCsvFiles(const std::string& folder);

// Writes employees.csv, period.csv and totals.csv into `folder` (created,
// with its parents, when missing), replacing files of those names, in one
// pass over the employee records. False with a one-line reason in `error`;
// a failure before the files are renamed into place leaves the old ones as
// they were and no temporary file behind.
// `employee_count`, when given, receives the number of employees written.
bool WriteCsvFiles(const CompanyData& data, const std::string& folder, std::string& error,
                   std::size_t* employee_count = nullptr);

// Writes the SQLite database `path` with the tables employees, period,
// totals, employer, federal_table, state_table and local_table: text as
// TEXT, integers as INTEGER, every real as REAL rounded to its kind's
// decimals. Every value goes in through a bound parameter of a prepared
// statement, all in one transaction. The folder is created when missing; an
// existing file is replaced whole. False with a reason in `error`, the old
// file (if any) untouched and no temporary file behind.
bool WriteSqliteFile(const CompanyData& data, const std::string& path, std::string& error,
                     std::size_t* employee_count = nullptr);

// Removes the temporary files a writer for `path` left beside it when its
// process stopped without cleaning up (killed, or a power cut): only names
// of the writers' own form whose process is gone. Each writer calls it
// before it starts.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace kexport

#endif  // EXPORT_WRITERS_H_
