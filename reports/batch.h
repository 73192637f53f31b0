// The batch form of KREPORT, for scripts and scheduled jobs:
//   KREPORT --report NAME --format text|csv|pdf [--order code|name]
//           [--min-amount AMOUNT] WORKFILE OUTFILE
// No launch code and no screen. The working date is read from KELB3.TDY in
// the current directory, the federal table from the program's directory.
// OUTFILE "-" writes to standard output.
#ifndef REPORTS_BATCH_H_
#define REPORTS_BATCH_H_

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "reports/company.h"
#include "reports/output.h"
#include "reports/report_builders.h"

namespace reports {

struct BatchRequest {
  ReportKind report = ReportKind::kRegister;
  Format format = Format::kText;
  Order order = Order::kCode;
  std::string work_file;
  std::string output;
  // --min-amount of the 1099 report, in cents.
  std::optional<std::int64_t> non_employee_minimum;
};

// True when the arguments (after the program name) start the batch form.
bool IsBatchCommand(const std::vector<std::string>& args);

// Reads the arguments; false, with a one-line reason, when they are wrong.
bool ParseBatch(const std::vector<std::string>& args, BatchRequest& request, std::string& error);

// The usage text (several lines).
std::string BatchUsage();

// Runs the request with the given working date and federal table file;
// writes the report to request.output (or `out` for "-"). Returns the exit
// status: 0, or 1 after a one-line error on `err`.
int RunBatch(const BatchRequest& request, const std::string& working_date,
             const std::string& federal_table, std::ostream& out, std::ostream& err);

}  // namespace reports

#endif  // REPORTS_BATCH_H_
