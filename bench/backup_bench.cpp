// backup_bench: times KBACKUP's backup of a company of 50,000 employees (or
// the number given) against `tar czf` of the same files followed by one
// fsync of the archive, the floor for writing a compressed archive durably.
// The backup includes everything it does for the operator: the checksums,
// the signed manifest, the archive written and synced, then read back,
// inflated and compared. Runs alternate between the two (interleaved, so a
// busy machine weighs on both alike); prints the best and the median of
// each and their ratio. Goal: within 2x. A timing program, never a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/company_backup.h"
#include "backup/signature.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "platform/files.h"
#include "platform/os.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int employees = argc > 1 ? std::atoi(argv[1]) : 50000;
  if (employees < 1 || employees > 1000000) {
    std::fprintf(stderr, "usage: backup_bench [employees, 1 to 1000000]\n");
    return 2;
  }
  const char* tar = "/usr/bin/tar";
  if (!platform::IsRegularFile(tar)) tar = "/bin/tar";
  std::error_code error;
  const fs::path root =
      fs::temp_directory_path() / ("backup_bench-" + std::to_string(platform::CurrentProcessId()));
  fs::create_directories(root / "company", error);
  fs::create_directories(root / "archives", error);
  const std::string work_file = (root / "company" / "BENCH").string();
  const std::string federal = (root / "KELB3.FTX").string();
  backup::UseInstallationKeyPath((root / "KELB3.KEY").string());
  std::string why;
  if (!payroll::MakeDemoCompany(work_file, federal, why) ||
      !payroll::WriteEmployeeFiles(work_file, payroll::ManyDemoEmployees(employees))) {
    std::fprintf(stderr, "backup_bench: cannot make the company: %s\n", why.c_str());
    fs::remove_all(root, error);
    return 1;
  }
  std::vector<std::string> tar_args = {tar, "czf", (root / "archives" / "tar.tar.gz").string(),
                                       "-C", (root / "company").string()};
  std::uint64_t bytes = 0;
  std::size_t files = 1;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "company")) {
    tar_args.push_back(entry.path().filename().string());
    bytes += entry.file_size();
    ++files;
  }
  for (const std::string& arg : {std::string("-C"), root.string(), std::string("KELB3.FTX")})
    tar_args.push_back(arg);
  bytes += fs::file_size(federal);

  std::vector<double> ours;
  std::vector<double> floor;
  std::uint64_t our_archive = 0;
  std::uint64_t tar_archive = 0;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    backup::BackupRequest request;
    request.work_file = work_file;
    request.folder = (root / "archives").string();
    request.federal_table = federal;
    request.working_date = "06/14/19";
    const backup::BackupResult result = backup::BackupCompany(request);
    ours.push_back(Seconds(start));
    if (!result.ok) {
      std::fprintf(stderr, "backup_bench: the backup failed: %s\n", result.error.c_str());
      fs::remove_all(root, error);
      return 1;
    }
    our_archive = result.archive_bytes;
    fs::remove(result.archive_path, error);

    start = Clock::now();
    const int status = platform::RunProgramAndWait(tar_args);
    const bool synced = platform::SyncFile(tar_args[2]);
    floor.push_back(Seconds(start));
    if (status != 0 || !synced) {
      std::fprintf(stderr, "backup_bench: tar czf failed\n");
      fs::remove_all(root, error);
      return 1;
    }
    tar_archive = fs::file_size(tar_args[2]);
    fs::remove(tar_args[2], error);
  }
  fs::remove_all(root, error);

  std::printf("company of %d employees, %.1f MB in %zu files; %d interleaved runs\n", employees,
              static_cast<double>(bytes) / 1e6, files, kRuns);
  std::printf("%-34s %9s %9s %12s\n", "", "best s", "median s", "archive MB");
  std::printf("%-34s %9.3f %9.3f %12.2f\n", "KBACKUP backup (read back)",
              *std::min_element(ours.begin(), ours.end()), Median(ours),
              static_cast<double>(our_archive) / 1e6);
  std::printf("%-34s %9.3f %9.3f %12.2f\n", "tar czf + fsync",
              *std::min_element(floor.begin(), floor.end()), Median(floor),
              static_cast<double>(tar_archive) / 1e6);
  std::printf(
      "ratio: best %.2fx, median %.2fx (goal: within 2x)\n",
      *std::min_element(ours.begin(), ours.end()) / *std::min_element(floor.begin(), floor.end()),
      Median(ours) / Median(floor));
  return 0;
}
