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
  return "usage: KREPORT --report NAME --format text|csv|pdf [--order code|name] WORKFILE OUTFILE\n"
         "  NAME: " + names + "\n"
         "  WORKFILE: the company's work-file name (or its .EMR file); OUTFILE \"-\" is standard output\n";
}

bool ParseBatch(const std::vector<std::string>& args, BatchRequest& request, std::string& error) {
  bool has_report = false;
  bool has_format = false;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool is_option = arg == "--report" || arg == "--format" || arg == "--order";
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
