// report_bench: times KREPORT's register and year-end wage statements,
// written as text, CSV and PDF, for a company of many employees (50,000
// unless given) against two floors: a bare pass that reads every record of
// the data file, and the printf floor, which reads every record and prints
// one line per employee (code, name and two amounts) with printf into a
// file. Goals: text and CSV within 2 times the printf floor, memory flat in
// the company's size (peak under 64 MB at 500,000, PDF included). Prints
// each figure (best of several runs, page cache warm), its ratios and the
// run's peak resident memory (the process's high-water mark, reset before
// each run). A timing program, never a test.
//
//   report_bench [COUNT]              the timing run, in a scratch folder
//   report_bench --company DIR COUNT  only writes a company DIR/DEMO of COUNT
//                                     paid employees (the demo's tables and
//                                     employer), KELB3.FTX beside it
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_details.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "platform/console.h"
#include "reports/company.h"
#include "reports/output.h"

namespace {

namespace fs = std::filesystem;
using payroll::EmployeeRecord;

int kRuns = 5;  // 3 above 100,000 employees

// A year's posted totals: `periods` periods of the current figures before
// this one.
void AddYear(payroll::PeriodTotals& totals, int periods) {
  const double current = totals.Current;
  totals.MTD = current * (periods % 2 + 1);
  totals.QTD = current * (periods % 6 + 1);
  totals.YTD = current * periods;
}

// Employees built from the demo's, with distinct codes and names, the pay
// calculated for this period and the year's totals filled, some of them
// past the social security wage base.
std::vector<EmployeeRecord> PaidEmployees(int count, const std::string& working_date) {
  const std::vector<EmployeeRecord> demo = payroll::DemoEmployees();
  const payroll::FederalTaxTable federal = payroll::DemoFederalTable();
  const payroll::StateTaxTable state = payroll::DemoStateTable();
  const payroll::LocalTaxTable local = payroll::DemoLocalTable();
  const payroll::TaxTables tables{federal, state, local};
  std::vector<EmployeeRecord> employees;
  employees.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    EmployeeRecord e = demo[static_cast<std::size_t>(i) % demo.size()];
    char code[8];
    std::snprintf(code, sizeof code, "%05d", i % 100000);
    e.EmployeeNo = code;
    std::string last = "Worker" + std::to_string(static_cast<long>(i) * 7919 % count);
    last.resize(20, ' ');
    e.LastName = last;
    payroll::SetCostGroup(e, i % 10 + 1);
    payroll::SetAddress(
        e, {std::to_string(100 + i % 900) + " Harbor Boulevard", "Oakland", "CA", "94607"});
    if (payroll::FlagIs(e.PayType, 'U')) {
      employees.push_back(e);
      continue;
    }
    e.CommissionPay.Current = payroll::FlagIs(e.PayType, 'C') ? 350.00 + i % 50 : 0.0;
    e.BonusPay.Current = i % 7 == 0 ? 100.00 : 0.0;
    e.ReportedTips.Current = i % 5 == 0 ? 42.50 : 0.0;
    payroll::ComputeGross(e);
    payroll::CalculatePay(e, tables);
    e.NetPay.Current = payroll::NetPayOf(e);
    e.DateLastPaid = working_date;
    const int periods = 10 + i % 40;  // some wages pass the bases
    for (payroll::PeriodTotals* t :
         {&e.RegularHours, &e.OvertimeOneHours, &e.OvertimeTwoHours, &e.VacationHours,
          &e.CommissionPay, &e.RegularPay, &e.BonusPay, &e.ReportedTips, &e.CollectedTips,
          &e.FedTax, &e.StateTax, &e.FicaTax, &e.MedicareTax, &e.LocalTax, &e.SdiTax,
          &e.TotalDeductions, &e.NetPay, &e.VacationPay}) {
      AddYear(*t, periods);
    }
    for (std::size_t d = 0; d < 6; ++d) {
      e.DeductionsMTD[d] = double(e.DeductionsCurrent[d]) * 2;
      e.DeductionsQTD[d] = double(e.DeductionsCurrent[d]) * 6;
      e.DeductionsYTD[d] = double(e.DeductionsCurrent[d]) * periods;
    }
    employees.push_back(e);
  }
  return employees;
}

bool WriteCompany(const std::string& dir, int count, const std::string& working_date) {
  fs::create_directories(dir);
  const std::string work_file = dir + "/DEMO";
  const payroll::FederalTaxTable federal = payroll::DemoFederalTable();
  const payroll::StateTaxTable state = payroll::DemoStateTable();
  const payroll::LocalTaxTable local = payroll::DemoLocalTable();
  const payroll::EmployerRecord employer = payroll::DemoEmployer();
  return payroll::WriteSingleRecordFile(dir + "/" + payroll::kFederalTableFile, &federal,
                                        sizeof federal) &&
         payroll::WriteSingleRecordFile(work_file + ".STX", &state, sizeof state) &&
         payroll::WriteSingleRecordFile(work_file + ".LTX", &local, sizeof local) &&
         payroll::WriteSingleRecordFile(work_file + ".EMR", &employer, sizeof employer) &&
         payroll::WriteEmployeeFiles(work_file, PaidEmployees(count, working_date));
}

// The process's peak resident memory (VmHWM) in kB since the last reset.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

long last_peak_kb = 0;  // the largest peak of the last BestMilliseconds

double BestMilliseconds(const std::function<void()>& run) {
  double best = 1e300;
  last_peak_kb = 0;
  for (int i = 0; i < kRuns; ++i) {
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    last_peak_kb = std::max(last_peak_kb, PeakKb());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  store::InitStore();
  platform::UseTestBackend();
  const std::string working_date = "06/14/19";
  if (argc == 4 && std::string(argv[1]) == "--company") {
    const int count = std::atoi(argv[3]);
    if (count <= 0 || !WriteCompany(argv[2], count, working_date)) {
      std::fprintf(stderr, "report_bench: cannot write the company in %s\n", argv[2]);
      return 1;
    }
    std::printf("%s/DEMO: %d paid employees\n", argv[2], count);
    return 0;
  }
  const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
  if (count <= 0) {
    std::fprintf(stderr, "usage: report_bench [COUNT] | report_bench --company DIR COUNT\n");
    return 2;
  }
  if (count > 100000) kRuns = 3;
  const fs::path dir = fs::temp_directory_path() / ("report_bench_" + std::to_string(::getpid()));
  if (!WriteCompany(dir.string(), count, working_date)) {
    std::fprintf(stderr, "report_bench: cannot write the company in %s\n", dir.c_str());
    return 1;
  }
  const std::string work_file = (dir / "DEMO").string();
  const std::string federal = (dir / payroll::kFederalTableFile).string();

  // The floor: every record read once, nothing done with it.
  const double floor = BestMilliseconds([&] {
    store::DataFile data;
    store::OpenFile(data, payroll::EmployeeDataName(work_file), payroll::kEmployeeRecordLength);
    long in_use = 0;
    payroll::ScanEmployees(data, [&](std::int32_t, EmployeeRecord&) { ++in_use; });
    if (in_use == 0) std::abort();
  });
  const long floor_peak_kb = last_peak_kb;
  // The printf floor: every record read and one line printed for each
  // employee in use.
  const std::string printf_out = (dir / "printf.txt").string();
  const double printf_floor = BestMilliseconds([&] {
    store::DataFile data;
    store::OpenFile(data, payroll::EmployeeDataName(work_file), payroll::kEmployeeRecordLength);
    std::FILE* out = std::fopen(printf_out.c_str(), "w");
    if (out == nullptr) std::abort();
    payroll::ScanEmployees(data, [&](std::int32_t, EmployeeRecord& e) {
      std::fprintf(out, "%-5s %-20s %-20s %12.2f %12.2f\n", e.EmployeeNo.str().c_str(),
                   e.LastName.str().c_str(), e.FirstName.str().c_str(),
                   double(e.RegularPay.Current), double(e.NetPay.Current));
    });
    if (std::fclose(out) != 0) std::abort();
    store::CloseFile(data);
  });
  std::printf(
      "report_bench: %d employees; read floor (read every record) %.2f ms, peak %.1f MB; printf "
      "floor "
      "(and print a line per employee) %.2f ms, peak %.1f MB\n\n",
      count, floor, floor_peak_kb / 1024.0, printf_floor, last_peak_kb / 1024.0);
  std::printf(
      "| report | format | total ms | ratio to printf floor | ratio to read floor | read ms | lay "
      "out ms | "
      "write ms | peak MB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  for (reports::ReportKind kind :
       {reports::ReportKind::kRegister, reports::ReportKind::kWageStatements}) {
    for (reports::Format format :
         {reports::Format::kText, reports::Format::kCsv, reports::Format::kPdf}) {
      double read_ms = 0, layout_ms = 0, write_ms = 0;
      const double ms = BestMilliseconds([&] {
        reports::Company company;
        std::string error;
        std::string body;
        auto start = Clock::now();
        const bool read = reports::LoadCompany(work_file, federal, working_date, company, error);
        const double r = since(start);
        start = Clock::now();
        const bool laid_out = read && reports::RenderReport(kind, format, company,
                                                            reports::Order::kName, body, error);
        const double l = since(start);
        start = Clock::now();
        if (!laid_out || !reports::WriteReportFile((dir / "out").string(), body, error)) {
          std::fprintf(stderr, "report_bench: %s\n", error.c_str());
          std::exit(1);
        }
        const double w = since(start);
        if (read_ms == 0 || r + l + w < read_ms + layout_ms + write_ms) {
          read_ms = r;
          layout_ms = l;
          write_ms = w;
        }
      });
      std::printf("| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f |\n",
                  reports::InfoOf(kind).name, reports::FormatExtension(format), ms,
                  ms / printf_floor, ms / floor, read_ms, layout_ms, write_ms,
                  last_peak_kb / 1024.0);
      std::fflush(stdout);
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
