// post_bench: times Prepare and Add & post over a company of many employees
// (50,000 unless given) against the floor, a plain pass that reads and
// rewrites every record of the same data file with no logic. Prints each
// figure (best of several runs, page cache warm) and its ratio to the
// floor. A timing program, never a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_run/posting.h"
#include "payroll_run/prepare.h"
#include "platform/console.h"

namespace {

namespace fs = std::filesystem;
using payroll::EmployeeRecord;

constexpr int kRuns = 5;

// Employees built from the demo's, with distinct codes and names and every
// period and total figure filled so the arithmetic does real work.
std::vector<EmployeeRecord> ManyEmployees(int count) {
  const std::vector<EmployeeRecord> demo = payroll::DemoEmployees();
  std::vector<EmployeeRecord> employees;
  employees.reserve(count);
  for (int i = 0; i < count; ++i) {
    EmployeeRecord e = demo[i % demo.size()];
    char code[8];
    std::snprintf(code, sizeof code, "%05d", i);
    e.EmployeeNo = code;
    std::string last = "Worker" + std::to_string(i * 7919 % count);
    last.resize(20, ' ');
    e.LastName = last;
    for (payroll::PeriodTotals* t : {&e.RegularPay, &e.FedTax, &e.NetPay, &e.RegularHours}) {
      t->Current = 123.456 + i % 100;
      t->MTD = 1000.25;
      t->QTD = 3000.50;
      t->YTD = 12000.75;
    }
    e.DeductionsCurrent[0] = 25.00;
    employees.push_back(e);
  }
  return employees;
}

double BestMilliseconds(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

void Floor(const std::string& work_file) {
  store::DataFile data;
  store::OpenFile(data, work_file + ".DAT", payroll::kEmployeeRecordLength);
  EmployeeRecord record;
  for (std::int32_t n = 1; n < store::FileRecCount(data); ++n) {
    store::GetRec(data, n, &record);
    store::PutRec(data, n, &record);
  }
  store::CloseFile(data);
}

void AddAndPost(const std::string& work_file, const std::string& date) {
  payroll::EmployeeFiles files;
  if (!payroll::OpenEmployeeFiles(files, work_file)) std::abort();
  // A fresh date each run, so the same-day question never waits for a key.
  if (payroll_run::AskAddAgain(work_file, date)) payroll_run::PostPeriod(files.data);
  payroll::CloseEmployeeFiles(files);
  payroll_run::WriteAddMarker(work_file, date);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
  if (count < 1 || count > 100000) {
    std::fprintf(stderr, "usage: post_bench [EMPLOYEES]  (1..100000, default 50000)\n");
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("post_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string work_file = (dir / "BENCH").string();
  store::InitStore();
  platform::UseTestBackend();
  if (!payroll::WriteEmployeeFiles(work_file, ManyEmployees(count))) {
    std::fprintf(stderr, "post_bench: cannot write the company in %s\n", dir.c_str());
    return 1;
  }

  int day = 0;
  auto next_date = [&] {
    char date[16];
    std::snprintf(date, sizeof date, "04/%02d/91", 1 + day++ % 28);
    return std::string(date);
  };
  const double floor_ms = BestMilliseconds([&] { Floor(work_file); });
  const double prepare_ms =
      BestMilliseconds([&] { payroll_run::PreparePeriod(work_file, next_date()); });
  const double post_ms = BestMilliseconds([&] { AddAndPost(work_file, next_date()); });

  std::printf("%d employees, best of %d runs\n", count, kRuns);
  std::printf("%-34s %10.1f ms\n", "floor (read + rewrite each record)", floor_ms);
  std::printf("%-34s %10.1f ms  %5.2f x floor\n", "Prepare", prepare_ms, prepare_ms / floor_ms);
  std::printf("%-34s %10.1f ms  %5.2f x floor\n", "Add & post", post_ms, post_ms / floor_ms);
  fs::remove_all(dir);
  return 0;
}
