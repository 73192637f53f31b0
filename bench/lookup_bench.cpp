// lookup_bench: times the Enter command's lookup on a company of many
// employees (50,000 unless given): one Next, one Previous, one find by code
// and one find by name, each the store calls plus drawing both boxes on the
// in-memory console, against the bare store calls alone (NextKey, PrevKey,
// FindKey or SearchKey, then GetRec). Also one whole pay entry (display
// pass, F9, F10 and the save, keys scripted) against GetRec, CalculatePay
// and SaveEmployee alone. Prints microseconds per operation (best of
// several runs, page cache warm) and the ratio. A timing program, never a
// test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_find.h"
#include "payroll_data/employee_files.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/company_check.h"
#include "payroll_run/lookup.h"
#include "payroll_run/pay_entry.h"
#include "platform/console.h"

namespace {

namespace fs = std::filesystem;
using payroll::EmployeeRecord;

constexpr int kRuns = 5;
constexpr int kOperations = 20000;
constexpr int kEntries = 2000;

std::vector<EmployeeRecord> ManyEmployees(int count) {
  const std::vector<EmployeeRecord> demo = payroll::DemoEmployees();
  std::vector<EmployeeRecord> employees;
  employees.reserve(count);
  for (int i = 0; i < count; ++i) {
    EmployeeRecord e = demo[i % demo.size()];
    if (e.PayType.str() == "U") e.PayType = "H";  // every one on the payroll
    char code[16];  // room for any int, though codes stay within five digits
    std::snprintf(code, sizeof code, "%05d", i);
    e.EmployeeNo = code;
    std::string last = "Worker" + std::to_string(i * 7919 % count);
    last.resize(20, ' ');
    e.LastName = last;
    employees.push_back(e);
  }
  return employees;
}

// Microseconds per operation, best of kRuns runs of `operations` calls.
double BestMicroseconds(int operations, const std::function<void(int)>& operation) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < operations; ++i) operation(i);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / operations);
  }
  return best;
}

void Report(const char* what, double lookup_us, double bare_us) {
  std::printf("%-22s %8.2f us   bare store calls %8.2f us   %5.2f x\n", what, lookup_us, bare_us,
              lookup_us / bare_us);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
  if (count < 2 || count > 100000) {
    std::fprintf(stderr, "usage: lookup_bench [EMPLOYEES]  (2..100000, default 50000)\n");
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("lookup_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string work_file = (dir / "BENCH").string();
  store::InitStore();
  auto backend_owner = std::make_unique<platform::TestBackend>();
  platform::TestBackend& backend = *backend_owner;
  platform::InstallBackend(std::move(backend_owner));
  const std::vector<EmployeeRecord> employees = ManyEmployees(count);
  payroll::EmployeeFiles files;
  if (!payroll::WriteEmployeeFiles(work_file, employees) ||
      !payroll::OpenEmployeeFiles(files, work_file)) {
    std::fprintf(stderr, "lookup_bench: cannot write the company in %s\n", dir.c_str());
    return 1;
  }
  payroll_run::CompanyRecords company;
  company.federal = payroll::DemoFederalTable();
  company.state = payroll::DemoStateTable();
  company.local = payroll::DemoLocalTable();
  company.employer = payroll::DemoEmployer();
  payroll_run::LookupContext context{files, payroll_run::MakePayEntryContext(company, "04/05/91")};

  EmployeeRecord record{};
  std::int32_t current = 1;
  std::int32_t found = 0;
  std::string key;
  // Codes and name keys to look for, spread over the whole company.
  std::vector<std::string> codes;
  std::vector<std::string> name_keys;
  for (int i = 0; i < kOperations; ++i) {
    const EmployeeRecord& e = employees[static_cast<std::size_t>(i * 7 % count)];
    codes.push_back(e.EmployeeNo.str());
    name_keys.push_back(payroll::NameKey(e));
  }

  const auto show = [&] { payroll_run::ShowEmployee(record, true, context.entry); };
  for (const auto& [what, direction] :
       {std::pair{"Next", payroll::Direction::kForward}, std::pair{"Previous", payroll::Direction::kBackward}}) {
    const double lookup_us = BestMicroseconds(kOperations, [&](int) {
      payroll_run::StepToEmployee(files, 'N', direction, current, record);
      show();
    });
    const double bare_us = BestMicroseconds(kOperations, [&](int) {
      if (direction == payroll::Direction::kForward) {
        store::NextKey(files.name_index, found, key);
      } else {
        store::PrevKey(files.name_index, found, key);
      }
      if (store::StoreOk) store::GetRec(files.data, found, &record);
    });
    Report(what, lookup_us, bare_us);
  }

  const double code_us = BestMicroseconds(kOperations, [&](int i) {
    payroll::FindByCode(files, codes[static_cast<std::size_t>(i)], found);
    store::GetRec(files.data, found, &record);
    payroll::ClearEmployeeArea();
    show();
  });
  const double bare_code_us = BestMicroseconds(kOperations, [&](int i) {
    key = codes[static_cast<std::size_t>(i)];
    store::FindKey(files.code_index, found, key);
    store::GetRec(files.data, found, &record);
  });
  Report("find by code", code_us, bare_code_us);

  const double name_us = BestMicroseconds(kOperations, [&](int i) {
    payroll::FindByName(files, name_keys[static_cast<std::size_t>(i)], found);
    store::GetRec(files.data, found, &record);
    payroll::ClearEmployeeArea();
    show();
  });
  const double bare_name_us = BestMicroseconds(kOperations, [&](int i) {
    key = name_keys[static_cast<std::size_t>(i)];
    store::SearchKey(files.name_index, found, key);
    store::GetRec(files.data, found, &record);
  });
  Report("find by name", name_us, bare_name_us);

  // One pay entry: PgDn from the left-hand box, F9, F10, then the save.
  const std::vector<platform::Key> entry_keys = {platform::kKeyPgDn, platform::FunctionKey(9),
                                                 platform::FunctionKey(10)};
  const double entry_us = BestMicroseconds(kEntries, [&](int i) {
    backend.AddKeys(entry_keys);
    payroll_run::EnterPayData(context, 1 + i % count, record);
  });
  const double bare_entry_us = BestMicroseconds(kEntries, [&](int i) {
    const std::int32_t n = 1 + i % count;
    store::GetRec(files.data, n, &record);
    const std::string old_code = record.EmployeeNo.str();
    const std::string old_key = payroll::NameKey(record);
    payroll::CalculatePay(record, context.entry.tables);
    payroll::SaveEmployee(files, n, record, old_code, old_key);
  });
  Report("pay entry (F9, F10)", entry_us, bare_entry_us);

  payroll::CloseEmployeeFiles(files);
  fs::remove_all(dir);
  std::printf("%d employees, best of %d runs\n", count, kRuns);
  return 0;
}
