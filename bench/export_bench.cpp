// export_bench: times KEXPORT's SQLite database and CSV files for companies
// of 50,000 and 500,000 employees against the floor, a bare program that
// creates the same tables and inserts the same number of rows of the same
// columns with prepared statements in one transaction (the journal off, as
// the export has it) and syncs the file, as the export does before renaming
// it into place. Goal: the SQLite export within 1.5 times the floor, memory
// flat in the company's size (peak under 64 MB at 500,000). The runs are
// interleaved (floor, SQLite export, CSV export, floor, ...); each figure is
// the best of the rounds, and each run's peak resident memory is the
// process's high-water mark, reset before the run. A timing program, never
// a test.
//
//   export_bench [--size N] [--rounds R]   one size only / R rounds (3)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "export/company_reader.h"
#include "export/tables.h"
#include "export/writers.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_details.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "platform/files.h"
#include "platform/os.h"

namespace {

namespace fs = std::filesystem;
using payroll::EmployeeRecord;

// Distinct employees built from the demo's, every total filled.
EmployeeRecord MakeEmployee(const std::vector<EmployeeRecord>& demo, int i) {
  EmployeeRecord e = demo[static_cast<std::size_t>(i) % demo.size()];
  char code[8];
  std::snprintf(code, sizeof code, "%05d", i % 100000);
  e.EmployeeNo = code;
  std::string last = "Worker" + std::to_string(static_cast<long>(i) * 7919 % 1000003);
  e.LastName = last;
  payroll::SetCostGroup(e, i % 10 + 1);
  payroll::SetAddress(
      e, {std::to_string(100 + i % 900) + " Harbor Boulevard", "Oakland", "CA", "94607"});
  payroll::SetAllocatedTips(e, (i % 13) * 12.25);
  const double scale = 1.0 + (i % 97) / 100.0;
  for (payroll::PeriodTotals* t :
       {&e.RegularHours, &e.OvertimeOneHours, &e.OvertimeTwoHours, &e.VacationHours,
        &e.CommissionPay, &e.RegularPay, &e.BonusPay, &e.ReportedTips, &e.CollectedTips, &e.FedTax,
        &e.StateTax, &e.FicaTax, &e.MedicareTax, &e.LocalTax, &e.SdiTax, &e.TotalDeductions,
        &e.NetPay, &e.VacationPay}) {
    t->Current = 12.34 * scale;
    t->MTD = 24.68 * scale;
    t->QTD = 74.04 * scale;
    t->YTD = 296.16 * scale;
  }
  for (std::size_t d = 0; d < 6; ++d) {
    e.DeductionsCurrent[d] = 5.25 * scale;
    e.DeductionsMTD[d] = 10.5 * scale;
    e.DeductionsQTD[d] = 31.5 * scale;
    e.DeductionsYTD[d] = 126.0 * scale;
  }
  return e;
}

// DIR/DEMO with `count` employees (written record by record, no indexes:
// the export reads only the data file) and the demo's other files.
bool WriteCompany(const fs::path& dir, int count) {
  fs::create_directories(dir);
  const std::string work_file = (dir / "DEMO").string();
  const payroll::FederalTaxTable federal = payroll::DemoFederalTable();
  const payroll::StateTaxTable state = payroll::DemoStateTable();
  const payroll::LocalTaxTable local = payroll::DemoLocalTable();
  const payroll::EmployerRecord employer = payroll::DemoEmployer();
  if (!payroll::WriteSingleRecordFile((dir / payroll::kFederalTableFile).string(), &federal,
                                      sizeof federal) ||
      !payroll::WriteSingleRecordFile(work_file + ".STX", &state, sizeof state) ||
      !payroll::WriteSingleRecordFile(work_file + ".LTX", &local, sizeof local) ||
      !payroll::WriteSingleRecordFile(work_file + ".EMR", &employer, sizeof employer)) {
    return false;
  }
  const std::vector<EmployeeRecord> demo = payroll::DemoEmployees();
  store::DataFile data;
  store::MakeFile(data, payroll::EmployeeDataName(work_file), payroll::kEmployeeRecordLength);
  if (!store::StoreOk) return false;
  for (int i = 0; i < count; ++i) {
    const EmployeeRecord e = MakeEmployee(demo, i);
    std::int32_t number = 0;
    store::AddRec(data, number, &e);
  }
  store::CloseFile(data);
  return true;
}

// The process's peak resident memory (VmHWM) in kB, and its reset.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "export_bench: %s failed\n", what);
    std::exit(1);
  }
}

bool Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The floor: the export's three employee tables with their columns, `count`
// rows each inserted through prepared statements in one transaction from
// rows made beforehand (a thousand distinct ones, used in turn), then the
// file synced.
void Floor(const std::string& path, int count, const std::vector<kexport::Row> (&rows)[3]) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
            SQLITE_OK,
        "floor open");
  Check(Exec(db, "PRAGMA journal_mode = OFF") && Exec(db, "PRAGMA synchronous = OFF") &&
            Exec(db, "BEGIN"),
        "floor begin");
  sqlite3_stmt* inserts[3] = {};
  for (std::size_t t = 0; t < 3; ++t) {
    const std::vector<kexport::Column> columns = kexport::ColumnsOf(kexport::kEmployeeTables[t]);
    std::string create =
        std::string("CREATE TABLE \"") + kexport::TableName(kexport::kEmployeeTables[t]) + "\" (";
    std::string insert = std::string("INSERT INTO \"") +
                         kexport::TableName(kexport::kEmployeeTables[t]) + "\" VALUES (";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      create += (c > 0 ? ", \"" : "\"") + columns[c].name + "\" " +
                (columns[c].kind == kexport::ValueKind::kText      ? "TEXT"
                 : columns[c].kind == kexport::ValueKind::kInteger ? "INTEGER"
                                                                   : "REAL");
      insert += c > 0 ? ", ?" : "?";
    }
    Check(Exec(db, create + ")"), "floor create");
    Check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &inserts[t], nullptr) == SQLITE_OK,
          "floor prepare");
  }
  for (int i = 0; i < count; ++i) {
    for (std::size_t t = 0; t < 3; ++t) {
      const kexport::Row& row = rows[t][static_cast<std::size_t>(i) % rows[t].size()];
      for (std::size_t c = 0; c < row.size(); ++c) {
        const kexport::Value& v = row[c];
        const int index = static_cast<int>(c) + 1;
        if (v.kind == kexport::ValueKind::kText) {
          sqlite3_bind_text(inserts[t], index, v.text.data(), static_cast<int>(v.text.size()),
                            SQLITE_STATIC);
        } else if (v.kind == kexport::ValueKind::kInteger) {
          sqlite3_bind_int64(inserts[t], index, static_cast<sqlite3_int64>(v.number));
        } else {
          sqlite3_bind_double(inserts[t], index, v.number);
        }
      }
      Check(sqlite3_step(inserts[t]) == SQLITE_DONE, "floor insert");
      sqlite3_reset(inserts[t]);
    }
  }
  for (sqlite3_stmt* insert : inserts) sqlite3_finalize(insert);
  Check(Exec(db, "COMMIT"), "floor commit");
  Check(sqlite3_close(db) == SQLITE_OK, "floor close");
  Check(platform::SyncFile(path), "floor sync");
}

struct Figure {
  double best_ms = 1e300;
  long peak_kb = 0;
  void Add(double ms, long kb) {
    best_ms = std::min(best_ms, ms);
    peak_kb = std::max(peak_kb, kb);
  }
};

Figure Measure(Figure& figure, const std::function<void()>& run) {
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  figure.Add(took.count(), PeakKb());
  return figure;
}

void RunSize(const fs::path& dir, int count, int rounds) {
  Check(WriteCompany(dir, count), "writing the company");
  const std::string work_file = (dir / "DEMO").string();
  const std::string federal = (dir / payroll::kFederalTableFile).string();
  std::vector<kexport::Row> rows[3];
  {
    const std::vector<EmployeeRecord> demo = payroll::DemoEmployees();
    for (int i = 0; i < 1000; ++i) {
      const EmployeeRecord e = MakeEmployee(demo, i);
      for (std::size_t t = 0; t < 3; ++t) {
        rows[t].emplace_back();
        kexport::FillRow(kexport::kEmployeeTables[t], e, rows[t].back());
      }
    }
  }
  Figure floor, sqlite, csv;
  for (int round = 0; round < rounds; ++round) {
    const fs::path floor_file = dir / "floor.sqlite";
    const fs::path export_file = dir / "export.sqlite";
    const fs::path csv_folder = dir / "csv";
    fs::remove(floor_file);
    Measure(floor, [&] { Floor(floor_file.string(), count, rows); });
    fs::remove(floor_file);
    fs::remove(export_file);
    Measure(sqlite, [&] {
      kexport::CompanyData data;
      std::string error;
      std::size_t written = 0;
      Check(kexport::ReadCompany(work_file, federal, data, error) &&
                kexport::WriteSqliteFile(data, export_file.string(), error, &written) &&
                written == static_cast<std::size_t>(count),
            "the SQLite export");
    });
    fs::remove(export_file);
    fs::remove_all(csv_folder);
    Measure(csv, [&] {
      kexport::CompanyData data;
      std::string error;
      Check(kexport::ReadCompany(work_file, federal, data, error) &&
                kexport::WriteCsvFiles(data, csv_folder.string(), error),
            "the CSV export");
    });
    fs::remove_all(csv_folder);
  }
  std::printf("| %d | floor | %.0f | 1.00 | %.1f |\n", count, floor.best_ms,
              floor.peak_kb / 1024.0);
  std::printf("| %d | SQLite export | %.0f | %.2f | %.1f |\n", count, sqlite.best_ms,
              sqlite.best_ms / floor.best_ms, sqlite.peak_kb / 1024.0);
  std::printf("| %d | CSV export | %.0f | %.2f | %.1f |\n", count, csv.best_ms,
              csv.best_ms / floor.best_ms, csv.peak_kb / 1024.0);
  std::fflush(stdout);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  store::InitStore();
  std::vector<int> sizes = {50000, 500000};
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--size") {
      sizes = {std::atoi(argv[i + 1])};
    } else if (option == "--rounds") {
      rounds = std::atoi(argv[i + 1]);
    }
  }
  if (sizes.front() <= 0 || rounds <= 0 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: export_bench [--size N] [--rounds R]\n");
    return 2;
  }
  std::printf("| employees | run | best ms | ratio to floor | peak MB |\n|---|---|---|---|---|\n");
  for (int count : sizes) {
    RunSize(fs::temp_directory_path() / ("export_bench_" + std::to_string(platform::CurrentProcessId())),
            count, rounds);
  }
  return 0;
}
