#include "reports/output.h"

#include <filesystem>

#include "common/output_files.h"
#include "common/replace_file.h"
#include "platform/os.h"
#include "reports/pdf.h"
#include "reports/stubs.h"

namespace reports {

std::optional<Format> FormatByName(std::string_view name) {
  if (name == "text") return Format::kText;
  if (name == "csv") return Format::kCsv;
  if (name == "pdf") return Format::kPdf;
  return std::nullopt;
}

const char* FormatExtension(Format format) {
  switch (format) {
    case Format::kText:
      return "txt";
    case Format::kCsv:
      return "csv";
    case Format::kPdf:
      return "pdf";
  }
  return "txt";
}

PageHeading HeadingOf(const Company& company) {
  return {company.employer.EmployerName.str(), company.working_date};
}

TextPages ReportPages(ReportKind kind, const Company& company, Order order) {
  if (kind == ReportKind::kStubs) return LayOutStubs(BuildStubs(company, order), HeadingOf(company));
  return LayOutText(BuildTable(kind, company, order), HeadingOf(company));
}

std::string MissingTableFor(ReportKind kind, const Company& company) {
  const bool needs_federal = kind == ReportKind::kFederalQuarter || kind == ReportKind::kWageStatements;
  if (needs_federal && !company.has_federal_table) {
    return "the federal tax tables file KELB3.FTX is missing; its wage bases are needed";
  }
  if (kind == ReportKind::kStateQuarter && !company.has_state_table) {
    return "the state tax tables file " + company.work_file + ".STX is missing; its SDI wage base is needed";
  }
  return "";
}

bool RenderReport(ReportKind kind, Format format, const Company& company, Order order,
                  std::string& body, std::string& error) {
  const ReportInfo& info = InfoOf(kind);
  switch (format) {
    case Format::kText:
      body = TextFileBody(ReportPages(kind, company, order));
      return true;
    case Format::kCsv:
      body = CsvFileBody(kind == ReportKind::kStubs ? StubsTable(company, order)
                                                    : BuildTable(kind, company, order));
      return true;
    case Format::kPdf:
      if (!info.has_pdf) {
        error = std::string("the report ") + info.name + " has no PDF form";
        return false;
      }
      if (kind == ReportKind::kStubs) {
        return StubsPdf(BuildStubs(company, order), HeadingOf(company), body, error);
      }
      return TextPagesPdf(ReportPages(kind, company, order), info.title, body, error);
  }
  return false;
}

bool IsCompanyFile(const std::string& path, const std::string& work_file,
                   const std::string& federal_table) {
  std::error_code ec;
  const std::filesystem::path target(path);
  if (!std::filesystem::exists(target, ec)) return false;
  std::vector<std::string> names = {federal_table};
  for (const char* extension : {".EMR", ".DAT", ".IXC", ".IXN", ".STX", ".LTX", ".MPD", ".ADD"}) {
    names.push_back(work_file + extension);
  }
  for (const std::string& name : names) {
    const std::filesystem::path company_file(platform::ResolveName(name));
    if (std::filesystem::exists(company_file, ec) && std::filesystem::equivalent(target, company_file, ec)) {
      return true;
    }
  }
  return false;
}

std::string ReportNameProblem(const std::string& path, Format format) {
  const std::string extension = std::string(".") + FormatExtension(format);
  return common::OutputNameProblem(path, {extension});
}

bool WriteReportFile(const std::string& path, const std::string& body, std::string& error) {
  const int failure = common::WriteFileReplacing(path, body, common::FileAccess::kOwnerOnly);
  if (failure == 0) return true;
  error = "cannot write " + path + ": " + platform::ErrorText(failure);
  return false;
}

std::string DefaultReportPath(const std::string& work_file, const char* report_name,
                              const std::string& working_date, Format format) {
  // The company's folder and its name, as W gives them ("C:\PAY\DEMO", "pay/DEMO").
  const std::size_t cut = work_file.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? "" : work_file.substr(0, cut + 1);
  std::string company = cut == std::string::npos ? work_file : work_file.substr(cut + 1);
  if (company.size() >= 2 && company[1] == ':') company = company.substr(2);
  if (folder.empty() && work_file.size() >= 2 && work_file[1] == ':') folder = work_file.substr(0, 2);
  std::string date = "0000-00-00";
  if (working_date.size() >= 8) {
    // "MM/DD/YY". A file name should sort and read as today's operators
    // expect, so years 00..79 are 20YY here and 80..99 19YY.
    const std::string year = working_date.substr(6, 2);
    date = (year < "80" ? "20" : "19") + year + "-" + working_date.substr(0, 2) + "-" + working_date.substr(3, 2);
  }
  return platform::ResolveName(folder + "REPORTS") + "/" + company + "-" + report_name + "-" + date +
         "." + FormatExtension(format);
}

}  // namespace reports
