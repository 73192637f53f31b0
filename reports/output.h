// A report made ready for a file: the text, CSV or PDF bytes of any report,
// and the file writing shared by the batch form and the save dialog (a
// temporary file renamed over the target, never one of the company's own
// files).
#ifndef REPORTS_OUTPUT_H_
#define REPORTS_OUTPUT_H_

#include <optional>
#include <string>
#include <string_view>

#include "reports/company.h"
#include "reports/report_builders.h"
#include "reports/report_table.h"

namespace reports {

enum class Format { kText, kCsv, kPdf };

std::optional<Format> FormatByName(std::string_view name);
const char* FormatExtension(Format format);  // "txt", "csv", "pdf"

// The page heading of a company's reports.
PageHeading HeadingOf(const Company& company);

// The printed pages of a report (what the viewer shows and the text file
// holds).
TextPages ReportPages(ReportKind kind, const Company& company, Order order);

// Why the company cannot give this report, or "": the federal quarter and
// the wage statements need the federal table's wage bases, the state
// quarter the state table's SDI base; without them the capped wages would
// silently come out as 0.
std::string MissingTableFor(ReportKind kind, const Company& company);

// The file's bytes. The stubs' CSV holds one row per stub (StubsTable). False, with
// a one-line reason, when the report has no such form or the PDF fails.
bool RenderReport(ReportKind kind, Format format, const Company& company, Order order,
                  std::string& body, std::string& error);

// True when `path` names an existing file of the company W (W + ".EMR",
// ".DAT", ".IXC", ".IXN", ".STX", ".LTX", ".MPD", ".ADD") or the federal
// table: a report must never be written over one.
bool IsCompanyFile(const std::string& path, const std::string& work_file,
                   const std::string& federal_table);

// Why `path` cannot take a report of this form, or "": it must end in the
// form's extension and must not be a name the system uses for its own files
// (common::OutputNameProblem).
std::string ReportNameProblem(const std::string& path, Format format);

// Writes body to path through a temporary file beside it, renamed over the
// target when complete (common::WriteFileReplacing), readable by its owner
// only: reports hold names, addresses and pay. False, with a reason, when it
// cannot be written.
bool WriteReportFile(const std::string& path, const std::string& body, std::string& error);

// The default name of a saved report: REPORTS/<company>-<report>-<YYYY-MM-DD>.<ext>,
// the folder beside the company's files ("DEMO-register-2019-06-14.pdf").
std::string DefaultReportPath(const std::string& work_file, const char* report_name,
                              const std::string& working_date, Format format);

}  // namespace reports

#endif  // REPORTS_OUTPUT_H_
