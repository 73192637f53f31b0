#include "reports/report_table.h"

#include <algorithm>
#include <cstdlib>

#include "common/output_files.h"
#include "platform/console.h"

namespace reports {
namespace {

bool IsNumber(CellKind kind) { return kind != CellKind::kText; }
bool ShownInText(const Column& c) { return c.shown != Shown::kCsvOnly; }
bool ShownInCsv(const Column& c) { return c.shown != Shown::kTextOnly; }

std::string CellText(const Column& column, const Cell& cell, bool is_totals, bool totals_label) {
  if (!column.fixed_text.empty()) return column.fixed_text;
  if (column.kind == CellKind::kText) return is_totals ? (totals_label ? "TOTAL" : "") : TrimRight(cell.text);
  if (is_totals && !column.totalled) return "";
  switch (column.kind) {
    case CellKind::kMoney:
      return FormatMoney(cell.number, true);
    case CellKind::kHours:
      return FormatHours(cell.number);
    case CellKind::kRate:
      return FormatRate(cell.number);
    default:
      return std::to_string(cell.number);
  }
}

// The printed text of every column of a row (empty where a column is not
// printed), formatted once and used for both the widths and the lines.
std::vector<std::string> FormatRow(const Table& table, const std::vector<Cell>& row, bool is_totals) {
  std::vector<std::string> texts(table.columns.size());
  bool first_text = true;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = table.columns[i];
    if (!ShownInText(c)) continue;
    const bool label = is_totals && first_text && c.kind == CellKind::kText;
    texts[i] = CellText(c, row[i], is_totals, label);
    if (c.kind == CellKind::kText && c.fixed_text.empty()) first_text = false;
  }
  return texts;
}

// Where each text column sits: its slot's start column (0-based) and width.
struct Placement {
  std::vector<int> slot_of;     // per column, -1 when not printed
  std::vector<int> slot_start;  // per slot
  std::vector<int> slot_width;
  int line_count = 1;
  int width = 0;
};

Placement Place(const Table& table, const std::vector<std::vector<std::string>>& rows,
                const std::vector<std::string>* totals) {
  Placement p;
  const std::size_t n = table.columns.size();
  p.slot_of.assign(n, -1);
  std::vector<int> next_slot;
  int slot_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Column& c = table.columns[i];
    if (!ShownInText(c)) continue;
    if (static_cast<int>(next_slot.size()) <= c.line) next_slot.resize(static_cast<std::size_t>(c.line) + 1, 0);
    int& next = next_slot[static_cast<std::size_t>(c.line)];
    const int slot = c.slot >= 0 ? c.slot : next;
    p.slot_of[i] = slot;
    next = slot + 1;
    slot_count = std::max(slot_count, slot + 1);
    p.line_count = std::max(p.line_count, c.line + 1);
  }
  p.slot_width.assign(static_cast<std::size_t>(slot_count), 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (p.slot_of[i] < 0) continue;
    std::size_t width = table.columns[i].heading.size();
    for (const auto& row : rows) width = std::max(width, row[i].size());
    if (totals != nullptr) width = std::max(width, (*totals)[i].size());
    int& slot_width = p.slot_width[static_cast<std::size_t>(p.slot_of[i])];
    slot_width = std::max(slot_width, static_cast<int>(width));
  }
  p.slot_start.assign(static_cast<std::size_t>(slot_count), 0);
  int start = 0;
  for (int s = 0; s < slot_count; ++s) {
    p.slot_start[static_cast<std::size_t>(s)] = start;
    if (p.slot_width[static_cast<std::size_t>(s)] > 0) start += p.slot_width[static_cast<std::size_t>(s)] + 2;
  }
  p.width = std::max(1, start - 2);
  return p;
}

void PutAt(std::string& line, int start, int width, const std::string& text, bool right) {
  const int length = static_cast<int>(text.size());
  const int at = right ? start + width - length : start;
  if (static_cast<int>(line.size()) < at + length) line.resize(static_cast<std::size_t>(at + length), ' ');
  line.replace(static_cast<std::size_t>(at), text.size(), text);
}

// The printed lines of one row's texts (or of the headings).
std::vector<std::string> RowLines(const Table& table, const Placement& p,
                                  const std::vector<std::string>& texts) {
  std::vector<std::string> lines(static_cast<std::size_t>(p.line_count));
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (p.slot_of[i] < 0) continue;
    const Column& c = table.columns[i];
    const auto slot = static_cast<std::size_t>(p.slot_of[i]);
    PutAt(lines[static_cast<std::size_t>(c.line)], p.slot_start[slot], p.slot_width[slot], texts[i],
          IsNumber(c.kind));
  }
  for (std::string& line : lines) line = TrimRight(line);
  return lines;
}

// Most lines are plain ASCII, which is already UTF-8.
std::string Cp437ToUtf8Line(const std::string& line) {
  for (unsigned char ch : line) {
    if (ch >= 0x80 || ch < 0x20) return platform::Cp437ToUtf8(line);
  }
  return line;
}

}  // namespace

std::string TrimRight(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

// Digits are written backwards into a small buffer: no stream, no
// temporary strings, since a large report formats millions of amounts.
std::string FormatMoney(std::int64_t cents, bool thousands_separators) {
  const bool negative = cents < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char buffer[40];
  char* p = buffer + sizeof buffer;
  *--p = static_cast<char>('0' + magnitude % 10);
  magnitude /= 10;
  *--p = static_cast<char>('0' + magnitude % 10);
  magnitude /= 10;
  *--p = '.';
  int digits = 0;
  do {
    if (thousands_separators && digits > 0 && digits % 3 == 0) *--p = ',';
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude > 0);
  if (negative) *--p = '-';
  return std::string(p, static_cast<std::size_t>(buffer + sizeof buffer - p));
}

namespace {

// A whole number of 10^-decimals units as decimal text, without separators.
std::string FormatFixed(std::int64_t units, int decimals) {
  const bool negative = units < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  char buffer[32];
  char* p = buffer + sizeof buffer;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (negative) *--p = '-';
  return std::string(p, static_cast<std::size_t>(buffer + sizeof buffer - p));
}

}  // namespace

std::string FormatHours(std::int64_t thousandths) { return FormatFixed(thousandths, 3); }
std::string FormatRate(std::int64_t ten_thousandths) { return FormatFixed(ten_thousandths, 4); }

std::vector<Cell> TotalsRow(const Table& table) {
  std::vector<Cell> totals(table.columns.size());
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = table.columns[i];
    if (!IsNumber(c.kind) || !c.totalled) continue;
    for (const auto& row : table.rows) totals[i].number += row[i].number;
  }
  if (!totals.empty()) totals[0].text = "TOTAL";
  return totals;
}

std::vector<std::string> PageHeaderLines(const PageHeading& heading, const std::string& title,
                                         const std::string& subtitle, int page_number, int width) {
  auto two_sides = [width](const std::string& left, const std::string& right) {
    std::string line = left;
    const int gap = width - static_cast<int>(left.size()) - static_cast<int>(right.size());
    line += std::string(static_cast<std::size_t>(std::max(2, gap)), ' ');
    return line + right;
  };
  return {two_sides(TrimRight(heading.employer_name), "Page " + std::to_string(page_number)),
          two_sides(title, "Working date " + heading.working_date), TrimRight(subtitle), ""};
}

TextPages LayOutText(const Table& table, const PageHeading& heading) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(table.rows.size());
  for (const auto& row : table.rows) rows.push_back(FormatRow(table, row, false));
  const std::vector<std::string> totals = FormatRow(table, TotalsRow(table), true);
  const Placement p = Place(table, rows, table.has_totals ? &totals : nullptr);
  std::vector<std::string> headings;
  for (const Column& c : table.columns) headings.push_back(c.heading);
  TextPages pages;
  pages.width = std::max(80, p.width);

  std::vector<std::string> heading_lines;
  for (const std::string& line : RowLines(table, p, headings)) {
    if (!line.empty()) heading_lines.push_back(line);
  }
  heading_lines.push_back(std::string(static_cast<std::size_t>(p.width), '-'));
  const bool spaced = p.line_count > 1;  // a blank line between rows of several lines

  int page_number = 0;
  int used = kLinesPerPage;  // lines on the current page
  auto start_page = [&] {
    pages.page_starts.push_back(pages.lines.size());
    ++page_number;
    for (const std::string& line : PageHeaderLines(heading, table.title, table.subtitle, page_number, pages.width)) {
      pages.lines.push_back(line);
    }
    for (const std::string& line : heading_lines) pages.lines.push_back(line);
    used = 4 + static_cast<int>(heading_lines.size());
  };
  // Blocks are kept whole on one page.
  auto add_block = [&](const std::vector<std::string>& block) {
    if (used + static_cast<int>(block.size()) > kLinesPerPage) start_page();
    for (const std::string& line : block) pages.lines.push_back(line);
    used += static_cast<int>(block.size());
  };

  start_page();
  for (const auto& row : rows) {
    std::vector<std::string> block = RowLines(table, p, row);
    if (spaced) block.push_back("");
    add_block(block);
  }
  if (table.rows.empty()) add_block({"No employees to report."});
  if (table.has_totals) {
    std::vector<std::string> block = {std::string(static_cast<std::size_t>(p.width), '=')};
    for (const std::string& line : RowLines(table, p, totals)) block.push_back(line);
    add_block(block);
  }
  if (!table.notes.empty()) {
    std::vector<std::string> block = {""};
    block.insert(block.end(), table.notes.begin(), table.notes.end());
    add_block(block);
  }
  return pages;
}

std::string TextFileBody(const TextPages& pages) {
  std::string body;
  std::size_t next_page = 1;
  for (std::size_t i = 0; i < pages.lines.size(); ++i) {
    if (next_page < pages.page_starts.size() && pages.page_starts[next_page] == i) {
      body += '\f';
      ++next_page;
    }
    body += Cp437ToUtf8Line(pages.lines[i]);
    body += '\n';
  }
  return body;
}

std::string CsvField(const std::string& utf8_text) {
  if (utf8_text.find_first_of(",\"\r\n") == std::string::npos) return utf8_text;
  std::string quoted = "\"";
  for (char ch : utf8_text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

std::string CsvFileBody(const Table& table) {
  std::string body;
  auto add_row = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) body += ',';
      body += CsvField(fields[i]);
    }
    body += "\r\n";
  };
  std::vector<std::string> fields;
  for (const Column& c : table.columns) {
    if (ShownInCsv(c)) fields.push_back(c.csv_name);
  }
  add_row(fields);
  auto row_fields = [&](const std::vector<Cell>& row, bool is_totals) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const Column& c = table.columns[i];
      if (!ShownInCsv(c)) continue;
      if (c.kind == CellKind::kText) {
        out.push_back(is_totals ? (i == 0 ? "TOTAL" : "")
                                : common::CsvSafeText(Cp437ToUtf8Line(TrimRight(row[i].text))));
      } else if (is_totals && !c.totalled) {
        out.push_back("");
      } else if (c.kind == CellKind::kMoney) {
        out.push_back(FormatMoney(row[i].number, false));
      } else if (c.kind == CellKind::kHours) {
        out.push_back(FormatHours(row[i].number));
      } else if (c.kind == CellKind::kRate) {
        out.push_back(FormatRate(row[i].number));
      } else {
        out.push_back(std::to_string(row[i].number));
      }
    }
    return out;
  };
  for (const auto& row : table.rows) add_row(row_fields(row, false));
  if (table.has_totals) add_row(row_fields(TotalsRow(table), true));
  return body;
}

}  // namespace reports
