#include "kfiles/csv_reader.h"

namespace kfiles {
namespace {

bool IsBlankRow(const CsvRow& row) { return row.cells.size() == 1 && row.cells[0].empty(); }

}  // namespace

bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error) {
  rows.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    CsvRow row;
    row.line = line;
    std::string cell;
    bool row_done = false;
    while (!row_done) {
      cell.clear();
      bool quoted = false;
      if (at < text.size() && text[at] == '"') {
        quoted = true;
        ++at;
        for (;;) {
          if (at >= text.size()) {
            error = "line " + std::to_string(row.line) + ": a quoted field is not closed";
            return false;
          }
          const char c = text[at++];
          if (c == '"') {
            if (at < text.size() && text[at] == '"') {
              cell += '"';
              ++at;
            } else {
              break;
            }
          } else {
            if (c == '\n') ++line;
            cell += c;
          }
        }
      }
      // Unquoted text, or what follows a closing quote up to the separator.
      while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') {
        if (quoted || text[at] == '"') {
          error = "line " + std::to_string(line) + ": a quote inside a field";
          return false;
        }
        cell += text[at++];
      }
      row.cells.push_back(cell);
      if (at >= text.size()) {
        row_done = true;
      } else if (text[at] == ',') {
        ++at;
      } else {
        if (text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
        ++line;
        row_done = true;
      }
    }
    if (!IsBlankRow(row)) rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace kfiles
