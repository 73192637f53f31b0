// A report as a table: columns (with their CSV names and printed headings),
// one row per employee (or cost group), and a totals row that is the exact
// sum of the rows. The same table is laid out as fixed-width text pages and
// as a CSV file. A row may take several printed lines; the columns of all
// lines sit on one grid of slots, so lines stay aligned under each other.
#ifndef REPORTS_REPORT_TABLE_H_
#define REPORTS_REPORT_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace reports {

enum class CellKind {
  kText,   // code page 437 text, left-aligned
  kMoney,  // cents, shown as 1,234.56
  kHours,  // thousandths, shown as 40.125
  kRate,   // ten-thousandths, shown as 15.1250
  kCount,  // a whole number
};

enum class Shown { kBoth, kTextOnly, kCsvOnly };

struct Column {
  std::string csv_name;  // empty for text-only columns
  std::string heading;   // printed heading (code page 437)
  CellKind kind = CellKind::kText;
  int line = 0;    // printed line of the row (0 first)
  int slot = -1;   // grid slot; -1 takes the slot after the line's previous column
  Shown shown = Shown::kBoth;
  bool totalled = true;      // numbers: summed into the totals row
  std::string fixed_text;    // text printed in every row and the totals row
};

struct Cell {
  std::string text;        // kText
  std::int64_t number = 0; // the other kinds
};

struct Table {
  std::string title;     // "Payroll Register"
  std::string subtitle;  // "Pay period ending 06/14/19"
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;  // one cell per column
  bool has_totals = true;
  // Lines printed after the totals (and not written to the CSV file).
  std::vector<std::string> notes;
};

// The totals row: "TOTAL" in the first column, the sum of every totalled
// number column, empty elsewhere.
std::vector<Cell> TotalsRow(const Table& table);

// A money amount as printed: "-1,234.56"; in CSV without separators.
std::string FormatMoney(std::int64_t cents, bool thousands_separators);
std::string FormatHours(std::int64_t thousandths);
std::string FormatRate(std::int64_t ten_thousandths);

// What every page's header names.
struct PageHeading {
  std::string employer_name;  // code page 437
  std::string working_date;   // "MM/DD/YY"
};

inline constexpr int kLinesPerPage = 60;

// The report as printed lines in code page 437 (no line ends). page_starts
// holds the index of each page's first line (0 first); every page begins
// with the header (employer name and page number, report title and working
// date, subtitle), the column headings and a rule.
struct TextPages {
  std::vector<std::string> lines;
  std::vector<std::size_t> page_starts;
  int width = 80;
};
TextPages LayOutText(const Table& table, const PageHeading& heading);

// The page-header lines of page `page_number` for a report of `width`.
std::vector<std::string> PageHeaderLines(const PageHeading& heading, const std::string& title,
                                         const std::string& subtitle, int page_number, int width);

// The lines as a UTF-8 text file body: LF line ends, a form feed before the
// first line of every page after the first.
std::string TextFileBody(const TextPages& pages);

// RFC 4180: header row of CSV names, one row per table row, the totals row
// (when the table has one); CR LF line ends; UTF-8 text; fields holding a
// comma, quote, CR or LF quoted, quotes doubled. Text fields lose trailing
// blanks.
std::string CsvFileBody(const Table& table);
std::string CsvField(const std::string& utf8_text);

// Text without its trailing blanks.
std::string TrimRight(const std::string& text);

}  // namespace reports

#endif  // REPORTS_REPORT_TABLE_H_
