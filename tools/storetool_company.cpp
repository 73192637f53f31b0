#include "tools/storetool_company.h"

#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "common/store/index_check.h"
#include "common/store/store.h"
#include "common/workfile.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_files.h"
#include "payroll_data/w4_records.h"

namespace storetool {
namespace {

using store::Quoted;

enum class RecordState { kOutside, kFree, kInUse, kLost };

struct InUse {
  std::string code;
  std::string name_key;
};

// What the data file says about each record.
struct DataFileView {
  std::int32_t record_count = 0;
  std::set<std::int32_t> free_records;
  std::map<std::int32_t, InUse> in_use;

  RecordState StateOf(std::int32_t record_number) const {
    if (record_number < 1 || record_number >= record_count) return RecordState::kOutside;
    if (free_records.count(record_number) != 0) return RecordState::kFree;
    return in_use.count(record_number) != 0 ? RecordState::kInUse : RecordState::kLost;
  }
};

std::optional<DataFileView> ReadDataFile(const std::string& name,
                                         std::vector<std::string>& problems) {
  std::string error;
  std::optional<store::RawStoreFile> file =
      store::RawStoreFile::Load(name, payroll::kEmployeeRecordLength, &error);
  if (!file) {
    problems.push_back(error);
    return std::nullopt;
  }
  if (file->header().record_length != payroll::kEmployeeRecordLength) {
    problems.push_back(name + ": the header's record length is " +
                       std::to_string(file->header().record_length) + ", not " +
                       std::to_string(payroll::kEmployeeRecordLength));
  }
  if (file->trailing_bytes() != 0) {
    problems.push_back(name + ": " + std::to_string(file->trailing_bytes()) +
                       " bytes after the last whole record");
  }
  DataFileView view;
  view.record_count = file->record_count();
  const store::FreeListWalk walk = store::WalkFreeList(*file);
  for (const std::string& problem : walk.problems) problems.push_back(name + ": " + problem);
  view.free_records.insert(walk.records.begin(), walk.records.end());

  std::map<std::string, std::int32_t> first_with_code;
  for (std::int32_t n = 1; n < file->record_count(); ++n) {
    if (view.free_records.count(n) != 0) continue;
    payroll::EmployeeRecord record;
    std::memcpy(&record, file->Record(n), sizeof record);
    if (record.Status != 0) {
      problems.push_back(name + ": record " + std::to_string(n) + " has status " +
                         std::to_string(record.Status) + " (deleted) but is not on the free list");
      continue;
    }
    InUse entry{record.EmployeeNo.str(), payroll::NameKey(record)};
    const auto [at, is_first] = first_with_code.emplace(entry.code, n);
    if (!is_first) {
      problems.push_back(name + ": records " + std::to_string(at->second) + " and " +
                         std::to_string(n) + " share the code " + Quoted(entry.code));
    }
    view.in_use.emplace(n, std::move(entry));
  }
  return view;
}

// One index against the data file: its own soundness, then entry by entry.
void CrossCheckIndex(const DataFileView& data, const std::string& name, int key_length,
                     bool duplicates, bool by_code, std::vector<std::string>& problems) {
  std::string error;
  if (!store::RawStoreFile::Load(name, store::PageSize(key_length), &error)) {
    problems.push_back(error);  // one finding, not one per employee
    return;
  }
  const store::IndexCheckReport report = store::CheckIndexFile(name, key_length, duplicates);
  for (const std::string& problem : report.problems) problems.push_back(name + ": " + problem);
  const char* what = by_code ? "code" : "name key";
  std::set<std::int32_t> entered;
  for (const store::IndexEntry& entry : report.entries) {
    const std::int32_t n = entry.record_number;
    const std::string said =
        name + ": entry " + Quoted(entry.key) + " names record " + std::to_string(n);
    switch (data.StateOf(n)) {
      case RecordState::kOutside:
        problems.push_back(said + ", outside the data file");
        continue;
      case RecordState::kFree:
        problems.push_back(said + ", which is free");
        continue;
      case RecordState::kLost:
        problems.push_back(said + ", which is deleted");
        continue;
      case RecordState::kInUse:
        break;
    }
    const InUse& record = data.in_use.at(n);
    const std::string& expected = by_code ? record.code : record.name_key;
    if (entry.key != expected) {
      problems.push_back(said + ", whose " + what + " is " + Quoted(expected));
      continue;
    }
    if (!entered.insert(n).second) problems.push_back(said + " a second time");
  }
  for (const auto& [n, record] : data.in_use) {
    if (entered.count(n) != 0) continue;
    problems.push_back(name + ": record " + std::to_string(n) + " (code " + Quoted(record.code) +
                       ") has no entry under its " + what + " " +
                       Quoted(by_code ? record.code : record.name_key));
  }
}

// The employee companion file against the employees in use: record N is
// employee record N's, under its code. A company made before the file
// existed has none until a program that writes opens it: no finding then.
void CrossCheckCompanion(const DataFileView& data, const std::string& name,
                         std::vector<std::string>& problems) {
  if (!common::SystemFileExists(name)) return;
  std::string error;
  const std::optional<store::RawStoreFile> file =
      store::RawStoreFile::Load(name, payroll::kEmployeeCompanionLength, &error);
  if (!file) {
    problems.push_back(error);
    return;
  }
  if (file->header().record_length != payroll::kEmployeeCompanionLength) {
    problems.push_back(name + ": the header's record length is " +
                       std::to_string(file->header().record_length) + ", not " +
                       std::to_string(payroll::kEmployeeCompanionLength));
    return;
  }
  auto code_at = [&file](std::int32_t n) -> std::optional<std::string> {
    if (n < 1 || n >= file->record_count()) return std::nullopt;
    payroll::EmployeeCompanion companion;
    std::memcpy(&companion, file->Record(n), sizeof companion);
    if (companion.EmployeeNo.length == 0) return std::nullopt;
    return companion.EmployeeNo.str();
  };
  for (const auto& [n, record] : data.in_use) {
    const std::optional<std::string> code = code_at(n);
    if (!code) {
      problems.push_back(name + ": employee record " + std::to_string(n) + " (code " +
                         Quoted(record.code) + ") has no companion record");
    } else if (*code != record.code) {
      problems.push_back(name + ": employee record " + std::to_string(n) + " (code " +
                         Quoted(record.code) + ") has the companion record of code " +
                         Quoted(*code));
    }
  }
  for (std::int32_t n = 1; n < file->record_count(); ++n) {
    const std::optional<std::string> code = code_at(n);
    if (code && data.in_use.count(n) == 0) {
      problems.push_back(name + ": record " + std::to_string(n) + " (code " + Quoted(*code) +
                         ") belongs to no employee in use");
    }
  }
}

}  // namespace

CompanyCheckReport CheckCompanyFiles(const std::string& work_file) {
  CompanyCheckReport report;
  const std::optional<DataFileView> data =
      ReadDataFile(payroll::EmployeeDataName(work_file), report.problems);
  if (!data) return report;
  report.employees = static_cast<std::int64_t>(data->in_use.size());
  report.free_records = static_cast<std::int64_t>(data->free_records.size());
  CrossCheckIndex(*data, payroll::CodeIndexName(work_file), payroll::kCodeKeyLength, false, true,
                  report.problems);
  CrossCheckIndex(*data, payroll::NameIndexName(work_file), payroll::kNameKeyLength, true, false,
                  report.problems);
  CrossCheckCompanion(*data, payroll::EmployeeCompanionName(work_file), report.problems);
  return report;
}

}  // namespace storetool
