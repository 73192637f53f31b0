#include "payroll_data/index_rebuild.h"

#include <unistd.h>

#include <cstdio>

#include "common/replace_file.h"
#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "platform/os.h"

namespace payroll {
namespace {

constexpr int kProgressEvery = 100;

// A new index under a temporary name beside the one it will replace.
struct NewIndex {
  std::string target;
  std::string temporary;
  store::IndexFile index;
};

bool MakeNewIndex(NewIndex& made, const std::string& name, int key_length, int duplicates) {
  made.target = platform::ResolveName(name);
  int error = 0;
  made.temporary = common::MakeTempFileBeside(made.target, error, common::FileAccess::kOwnerOnly);
  if (made.temporary.empty()) return false;
  store::MakeIndex(made.index, made.temporary, key_length, duplicates);
  return true;
}

}  // namespace

RebuildResult RebuildEmployeeIndexes(const std::string& work_file,
                                     const std::function<void(int, int)>& progress) {
  RebuildResult result;
  store::DataFile data;
  store::OpenFile(data, EmployeeDataName(work_file), kEmployeeRecordLength);
  if (!store::StoreOk) return result;

  NewIndex code;
  NewIndex name;
  if (!MakeNewIndex(code, CodeIndexName(work_file), kCodeKeyLength, 0) ||
      !MakeNewIndex(name, NameIndexName(work_file), kNameKeyLength, 1)) {
    if (!code.temporary.empty()) {
      store::CloseIndex(code.index);
      ::unlink(code.temporary.c_str());
    }
    if (!name.temporary.empty()) ::unlink(name.temporary.c_str());
    store::CloseFile(data);
    return result;
  }

  const int record_count = store::FileRecCount(data);
  ScanEmployees(data, [&](std::int32_t record_number, EmployeeRecord& record) {
    std::string code_key = record.EmployeeNo.str();
    store::AddKey(code.index, record_number, code_key);
    if (!store::StoreOk) ++result.duplicate_codes;
    std::string name_key = NameKey(record);
    store::AddKey(name.index, record_number, name_key);
    ++result.employees;
    if (progress && record_number % kProgressEvery == 0) progress(record_number, record_count);
  });
  if (progress) progress(record_count > 0 ? record_count - 1 : 0, record_count);

  // Both complete and on disk before either takes the old one's place.
  store::FlushIndex(code.index);
  store::FlushIndex(name.index);
  store::CloseIndex(code.index);
  store::CloseIndex(name.index);
  store::CloseFile(data);
  const bool renamed = std::rename(code.temporary.c_str(), code.target.c_str()) == 0 &&
                       std::rename(name.temporary.c_str(), name.target.c_str()) == 0;
  ::unlink(code.temporary.c_str());
  ::unlink(name.temporary.c_str());
  result.done = renamed;
  return result;
}

}  // namespace payroll
