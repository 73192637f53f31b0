#include "payroll_data/employee_files.h"

#include "common/colors.h"
#include "platform/console.h"

namespace payroll {
namespace {

constexpr int kMessageColumn = 2;
constexpr int kMessageRow = 25;

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// True when `code` is in the code index under a record other than
// `record_number`. Moves the code index's cursor.
bool CodeTakenByOther(EmployeeFiles& files, const std::string& code, std::int32_t record_number) {
  std::string key = code;
  std::int32_t found = 0;
  store::FindKey(files.code_index, found, key);
  return store::StoreOk && found != record_number;
}

}  // namespace

std::string EmployeeDataName(std::string_view work_file) { return std::string(work_file) + ".DAT"; }
std::string CodeIndexName(std::string_view work_file) { return std::string(work_file) + ".IXC"; }
std::string NameIndexName(std::string_view work_file) { return std::string(work_file) + ".IXN"; }

bool OpenEmployeeFiles(EmployeeFiles& files, std::string_view work_file) {
  store::OpenFile(files.data, EmployeeDataName(work_file), kEmployeeRecordLength);
  if (!store::StoreOk) return false;
  store::OpenIndex(files.code_index, CodeIndexName(work_file), kCodeKeyLength, 0);
  if (!store::StoreOk) {
    store::CloseFile(files.data);
    store::StoreOk = false;
    return false;
  }
  store::OpenIndex(files.name_index, NameIndexName(work_file), kNameKeyLength, 1);
  if (!store::StoreOk) {
    store::CloseIndex(files.code_index);
    store::CloseFile(files.data);
    store::StoreOk = false;
    return false;
  }
  return true;
}

void CloseEmployeeFiles(EmployeeFiles& files) {
  store::CloseFile(files.data);
  store::CloseIndex(files.code_index);
  store::CloseIndex(files.name_index);
}

void ReportEmployeeFilesMissing() {
  const std::uint8_t attr = common::Colors().Regular();
  platform::ErrorTone();
  platform::TheScreen().Write(kMessageColumn, kMessageRow, kEmployeeFilesMissing, attr);
  platform::WaitForAnyKey();
  const std::string blanks(sizeof kEmployeeFilesMissing - 1, ' ');
  platform::TheScreen().Write(kMessageColumn, kMessageRow, blanks, attr);
}

std::string NameKey(std::string_view last_name, std::string_view first_name) {
  std::string key = UpperAscii(last_name.substr(0, kNameKeyLastLength));
  key.resize(kNameKeyLastLength, ' ');
  return key + UpperAscii(first_name.substr(0, kNameKeyFirstLength));
}

std::string NameKey(const EmployeeRecord& record) {
  return NameKey(record.LastName.str(), record.FirstName.str());
}

bool FindByCode(EmployeeFiles& files, std::string code, std::int32_t& record_number) {
  store::FindKey(files.code_index, record_number, code);
  return store::StoreOk;
}

bool FindByName(EmployeeFiles& files, std::string name_key, std::int32_t& record_number) {
  store::SearchKey(files.name_index, record_number, name_key);
  // Past every stored name: land on the last one rather than on nothing.
  if (!store::StoreOk) store::PrevKey(files.name_index, record_number, name_key);
  return store::StoreOk;
}

bool StepInOrder(EmployeeFiles& files, char order, Direction direction,
                 std::int32_t& record_number) {
  store::IndexFile& index = order == 'C' ? files.code_index : files.name_index;
  std::string key;
  if (direction == Direction::kForward) {
    store::NextKey(index, record_number, key);
  } else {
    store::PrevKey(index, record_number, key);
  }
  return store::StoreOk;
}

bool SaveEmployee(EmployeeFiles& files, std::int32_t record_number, const EmployeeRecord& record,
                  const std::string& old_code, const std::string& old_name_key) {
  const std::string new_code = record.EmployeeNo.str();
  const bool code_changed = new_code != old_code;
  // Checked before anything is written: once the old entry is gone, a
  // refused AddKey would leave the record unreachable by its code.
  if (code_changed && CodeTakenByOther(files, new_code, record_number)) {
    store::StoreOk = false;
    return false;
  }
  store::PutRec(files.data, record_number, &record);
  if (code_changed) {
    std::string key = old_code;
    std::int32_t old_record = record_number;
    store::DeleteKey(files.code_index, old_record, key);
    key = new_code;
    store::AddKey(files.code_index, record_number, key);
  }
  const std::string new_name_key = NameKey(record);
  if (new_name_key != old_name_key) {
    std::string key = old_name_key;
    std::int32_t old_record = record_number;
    store::DeleteKey(files.name_index, old_record, key);
    key = new_name_key;
    store::AddKey(files.name_index, record_number, key);
  }
  store::StoreOk = true;
  return true;
}

bool CreateEmployeeFiles(EmployeeFiles& files, std::string_view work_file) {
  store::MakeFile(files.data, EmployeeDataName(work_file), kEmployeeRecordLength);
  if (!store::StoreOk) return false;
  store::MakeIndex(files.code_index, CodeIndexName(work_file), kCodeKeyLength, 0);
  store::MakeIndex(files.name_index, NameIndexName(work_file), kNameKeyLength, 1);
  return true;
}

bool AddEmployee(EmployeeFiles& files, const EmployeeRecord& record, std::int32_t& record_number) {
  std::string code = record.EmployeeNo.str();
  std::int32_t found = 0;
  store::FindKey(files.code_index, found, code);
  if (store::StoreOk) {
    store::StoreOk = false;
    return false;
  }
  store::AddRec(files.data, record_number, &record);
  store::AddKey(files.code_index, record_number, code);
  std::string name_key = NameKey(record);
  store::AddKey(files.name_index, record_number, name_key);
  store::StoreOk = true;
  return true;
}

void ScanEmployees(store::DataFile& data, const EmployeeVisitor& visitor) {
  EmployeeRecord record{};
  // The count is read once: a visitor only rewrites records, never adds.
  const std::int32_t record_count = store::FileRecCount(data);
  for (std::int32_t record_number = 1; record_number < record_count; ++record_number) {
    // A deleted record is on the free list; its link may read as status 0
    // (a link that is a multiple of 65,536), so the list is asked first. A
    // non-zero status is a deleted record that a stop without close kept
    // off the list.
    if (store::IsFreeRecord(data, record_number)) continue;
    store::GetRec(data, record_number, &record);
    if (record.Status != 0) continue;
    visitor(record_number, record);
  }
}

void ScanEmployees(EmployeeFiles& files, const EmployeeVisitor& visitor) {
  ScanEmployees(files.data, visitor);
}

}  // namespace payroll
