#include "reports/batch.h"

#include <ostream>

#include "common/workfile.h"

namespace reports {

bool IsBatchCommand(const std::vector<std::string>& args) {
  return !args.empty() && args[0].size() > 2 && args[0].compare(0, 2, "--") == 0;
}

std::string BatchUsage() {
  std::string names;
  for (const ReportInfo& info : AllReports()) names += std::string(names.empty() ? "" : ", ") + info.name;
  return "usage: KREPORT --report NAME --format text|csv|pdf [--order code|name] [--min-amount "
         "AMOUNT]\n"
         "               WORKFILE OUTFILE\n"
         "  NAME: " +
         names +
         "\n"
         "  AMOUNT: the 1099 report's threshold (default 600.00 up to 2025, 2000.00 from 2026)\n"
         "  WORKFILE: the company's work-file name (or its .EMR file); OUTFILE \"-\" is standard "
         "output\n";
}

namespace {

// "600", "2000.00", "1,500.5": a non-negative amount in cents; nullopt for
// anything else.
std::optional<std::int64_t> ParseAmount(const std::string& text) {
  std::int64_t cents = 0;
  int digits = 0;
  int decimals = -1;
  for (char ch : text) {
    if (ch == ',' && decimals < 0) continue;
    if (ch == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (ch < '0' || ch > '9' || decimals == 2 || digits >= 11) return std::nullopt;
    cents = cents * 10 + (ch - '0');
    ++digits;
    if (decimals >= 0) ++decimals;
  }
  if (digits == 0) return std::nullopt;
  for (int i = decimals < 0 ? 0 : decimals; i < 2; ++i) cents *= 10;
  return cents;
}

}  // namespace

bool ParseBatch(const std::vector<std::string>& args, BatchRequest& request, std::string& error) {
  bool has_report = false;
  bool has_format = false;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool is_option =
        arg == "--report" || arg == "--format" || arg == "--order" || arg == "--min-amount";
    if (!is_option) {
      if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
        error = "unknown option " + arg;
        return false;
      }
      names.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) {
      error = arg + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (arg == "--report") {
      const std::optional<ReportKind> kind = ReportByName(value);
      if (!kind) {
        error = "unknown report " + value;
        return false;
      }
      request.report = *kind;
      has_report = true;
    } else if (arg == "--format") {
      const std::optional<Format> format = FormatByName(value);
      if (!format) {
        error = "unknown format " + value + " (text, csv or pdf)";
        return false;
      }
      request.format = *format;
      has_format = true;
    } else if (arg == "--min-amount") {
      request.non_employee_minimum = ParseAmount(value);
      if (!request.non_employee_minimum) {
        error = "unknown amount " + value + " (such as 600.00)";
        return false;
      }
    } else if (value == "code" || value == "name") {
      request.order = value == "code" ? Order::kCode : Order::kName;
    } else {
      error = "unknown order " + value + " (code or name)";
      return false;
    }
  }
  if (!has_report || !has_format) {
    error = "--report and --format are required";
    return false;
  }
  if (names.size() != 2) {
    error = "give the work file and the output file";
    return false;
  }
  if (request.non_employee_minimum && request.report != ReportKind::kNonEmployee) {
    error = "--min-amount is for the 1099 report only";
    return false;
  }
  request.work_file = names[0];
  // A picked .EMR file names the company as well as its work-file name does.
  if (request.work_file.find('.', request.work_file.find_last_of("\\/") + 1) != std::string::npos) {
    request.work_file = common::ReduceToWorkFileName(request.work_file);
  }
  request.output = names[1];
  if (request.format == Format::kPdf && !InfoOf(request.report).has_pdf) {
    error = std::string("the report ") + InfoOf(request.report).name + " has no PDF form";
    return false;
  }
  return true;
}

int RunBatch(const BatchRequest& request, const std::string& working_date,
             const std::string& federal_table, std::ostream& out, std::ostream& err) {
  auto fail = [&err](const std::string& message) {
    err << "KREPORT: " << message << '\n';
    return 1;
  };
  std::string error;
  if (request.output != "-") {
    error = ReportNameProblem(request.output, request.format);
    if (!error.empty()) return fail(error);
  }
  Company company;
  if (!LoadCompany(request.work_file, federal_table, working_date, company, error)) return fail(error);
  company.non_employee_minimum = request.non_employee_minimum;
  error = MissingTableFor(request.report, company);
  if (!error.empty()) return fail(error);
  std::string body;
  if (!RenderReport(request.report, request.format, company, request.order, body, error)) return fail(error);
  if (request.output == "-") {
    out << body;
    out.flush();
    return out ? 0 : fail("cannot write to standard output");
  }
  if (IsCompanyFile(request.output, request.work_file, federal_table)) {
    return fail(request.output + " is one of the company's files; choose another output file");
  }
  if (!WriteReportFile(request.output, body, error)) return fail(error);
  return 0;
}

}  // namespace reports
