// post_bench: times Prepare and Add & post, as the operator runs them, over
// companies of 50,000 and 500,000 employees (or the sizes given) against the
// floor, a plain pass that reads and rewrites every record of the same data
// file with no logic. Each command includes its safety copy and syncs (the
// all-or-nothing pass), and runs twice over: on the in-memory console, and
// through the terminal backend on a pseudo-terminal whose output is read
// and dropped, as a terminal would take it. Prints each figure (best of
// several runs, page cache warm) and its ratio to the floor. Goals: Prepare
// within 2x and Add & post within 3x the floor. Each command is timed as the
// operator waits for it, from the menu key to the menu: Add & post is the
// company file command whole (opening the files, the recovery check, the
// pass, the closing), and any pause the command makes is counted. The runs
// are interleaved (floor, synced floor, Prepare, Add & post, again), so a
// busy moment of the machine falls on all of them alike; the floor made
// durable (synced to disk, as the passes are) is shown beside the plain one.
// A timing program, never a test.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_run/company_check.h"
#include "payroll_run/company_files.h"
#include "payroll_run/posting.h"
#include "payroll_run/prepare.h"
#include "platform/console.h"

namespace {

namespace fs = std::filesystem;
using payroll::EmployeeRecord;

constexpr int kMaxEmployees = 500000;

// Employees with every period and total figure filled, so the arithmetic
// does real work.
std::vector<EmployeeRecord> BenchEmployees(int count) {
  std::vector<EmployeeRecord> employees = payroll::ManyDemoEmployees(count);
  for (std::size_t i = 0; i < employees.size(); ++i) {
    EmployeeRecord& e = employees[i];
    for (payroll::PeriodTotals* t : {&e.RegularPay, &e.FedTax, &e.NetPay, &e.RegularHours}) {
      t->Current = 123.456 + static_cast<double>(i % 100);
      t->MTD = 1000.25;
      t->QTD = 3000.50;
      t->YTD = 12000.75;
    }
    e.DeductionsCurrent[0] = 25.00;
  }
  return employees;
}

void Floor(const std::string& work_file, bool durable) {
  store::DataFile data;
  store::OpenFile(data, work_file + ".DAT", payroll::kEmployeeRecordLength);
  EmployeeRecord record;
  for (std::int32_t n = 1; n < store::FileRecCount(data); ++n) {
    store::GetRec(data, n, &record);
    store::PutRec(data, n, &record);
  }
  if (durable) store::FlushFile(data);
  store::CloseFile(data);
}

// Add & post as the menu runs it: the company file command.
void AddAndPost(const std::string& work_file, const std::string& date) {
  payroll_run::CompanyRecords records;
  // A fresh date each run, so the same-day question never waits for a key.
  if (!payroll_run::CompanyFileCommand(payroll_run::kPostingCommand, work_file, date, records)) std::abort();
}

// The terminal backend on a pseudo-terminal of 80 x 25 in place of standard
// input and output; a thread reads what the terminal is sent.
class PseudoTerminal {
 public:
  bool Open() {
    struct winsize size = {};
    size.ws_row = platform::kRows;
    size.ws_col = platform::kColumns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    reader_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes_ += static_cast<long long>(got);
      }
    });
    setenv("TERM", "xterm-256color", 1);
    std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
    if (!terminal) return false;
    platform::InstallBackend(std::move(terminal));
    return true;
  }
  void Close() {
    platform::RestoreTerminal();
    platform::UseTestBackend();
    std::fflush(stdout);
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_out_, STDOUT_FILENO);
    stop_ = true;
    close(slave_);
    close(master_);
    if (reader_.joinable()) reader_.join();
  }
  long long bytes() const { return bytes_; }

 private:
  int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{0};
};

struct Figures {
  double floor_ms = 0, durable_floor_ms = 0, prepare_ms = 0, post_ms = 0;
};

double Milliseconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

Figures Measure(const std::string& work_file, int runs) {
  static int day = 0;
  auto next_date = [] {
    char date[16];
    std::snprintf(date, sizeof date, "04/%02d/91", 1 + day++ % 28);
    return std::string(date);
  };
  Figures f;
  f.floor_ms = f.durable_floor_ms = f.prepare_ms = f.post_ms = 1e300;
  for (int i = 0; i < runs; ++i) {
    f.floor_ms = std::min(f.floor_ms, Milliseconds([&] { Floor(work_file, false); }));
    f.durable_floor_ms = std::min(f.durable_floor_ms, Milliseconds([&] { Floor(work_file, true); }));
    f.prepare_ms =
        std::min(f.prepare_ms, Milliseconds([&] { payroll_run::PreparePeriod(work_file, next_date()); }));
    f.post_ms = std::min(f.post_ms, Milliseconds([&] { AddAndPost(work_file, next_date()); }));
  }
  return f;
}

void Print(std::FILE* out, const char* console, const Figures& f) {
  std::fprintf(out,
               "  %-18s floor %7.1f ms (synced %7.1f)   Prepare %7.1f ms %5.2f x (%4.2f)   "
               "Add & post %7.1f ms %5.2f x (%4.2f)\n",
               console, f.floor_ms, f.durable_floor_ms, f.prepare_ms, f.prepare_ms / f.floor_ms,
               f.prepare_ms / f.durable_floor_ms, f.post_ms, f.post_ms / f.floor_ms,
               f.post_ms / f.durable_floor_ms);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {50000, 500000};
  for (int count : sizes) {
    if (count < 1 || count > kMaxEmployees) {
      std::fprintf(stderr, "usage: post_bench [EMPLOYEES...]  (each 1..%d; default 50000 500000)\n",
                   kMaxEmployees);
      return 2;
    }
  }
  // Results go to a copy of standard output: the pseudo-terminal takes its
  // place while the terminal backend runs.
  std::FILE* out = fdopen(dup(STDOUT_FILENO), "w");
  store::InitStore();
  for (int count : sizes) {
    const fs::path dir = fs::temp_directory_path() / ("post_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string work_file = (dir / "BENCH").string();
    platform::UseTestBackend();
    const payroll::StateTaxTable state = payroll::DemoStateTable();
    const payroll::LocalTaxTable local = payroll::DemoLocalTable();
    if (!payroll::WriteEmployeeFiles(work_file, BenchEmployees(count)) ||
        !payroll::WriteSingleRecordFile(work_file + ".STX", &state, sizeof state) ||
        !payroll::WriteSingleRecordFile(work_file + ".LTX", &local, sizeof local)) {
      std::fprintf(stderr, "post_bench: cannot write the company in %s\n", dir.c_str());
      return 1;
    }
    const int runs = count > 100000 ? 3 : 5;
    std::fprintf(out,
                 "%d employees, best of %d runs (safety copy and syncs included; ratios to the "
                 "floor, in brackets to the synced floor)\n",
                 count, runs);
    Print(out, "in-memory console", Measure(work_file, runs));
    std::fflush(out);
    PseudoTerminal terminal;
    if (terminal.Open()) {
      const Figures f = Measure(work_file, runs);
      terminal.Close();
      Print(out, "terminal (pty)", f);
    } else {
      terminal.Close();
      std::fprintf(out, "  terminal (pty): not available here\n");
    }
    std::fflush(out);
    fs::remove_all(dir);
  }
  return 0;
}
